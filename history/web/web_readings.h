// The readings a record holds, described once for everything the server publishes: the JSON's
// keys, the metrics' names and units, and where each comes from in the record.
#pragma once

#include "history.h"

#include <array>
#include <optional>
#include <string_view>

namespace tazel {

struct Web_Reading {
    Record_Field Field;
    std::string_view Json_Key;
    // Prometheus wants base units: megawatts go out as watts, a percentage as a ratio.
    std::string_view Metric_Name;
    std::string_view Metric_Label; // the DC tie, for the five that share one metric
    double Metric_Scale;
    std::string_view Help;
};

inline constexpr std::array<Web_Reading, 12> Web_Readings{{
    {Record_Field::Frequency, "frequency_hz", "tazel_morvish_frequency_hertz", "", 1,
     "Grid frequency of the latest record."},
    {Record_Field::Time_Error, "time_error_s", "tazel_morvish_time_error_seconds", "", 1,
     "Time error of the latest record."},
    {Record_Field::Demand, "demand_mw", "tazel_morvish_demand_watts", "", 1e6,
     "System demand of the latest record."},
    {Record_Field::Capacity, "capacity_mw", "tazel_morvish_capacity_watts", "", 1e6,
     "Capacity of the latest record."},
    {Record_Field::Wind, "wind_mw", "tazel_morvish_wind_watts", "", 1e6,
     "Wind output of the latest record."},
    {Record_Field::Wind_Percent, "wind_percent", "tazel_morvish_wind_demand_ratio", "", 0.01,
     "Wind output as a share of demand in the latest record."},
    {Record_Field::DC_E, "dc_e_mw", "tazel_morvish_dc_tie_flow_watts", "e", 1e6,
     "Flow on each DC tie in the latest record."},
    {Record_Field::DC_L, "dc_l_mw", "tazel_morvish_dc_tie_flow_watts", "l", 1e6, ""},
    {Record_Field::DC_N, "dc_n_mw", "tazel_morvish_dc_tie_flow_watts", "n", 1e6, ""},
    {Record_Field::DC_R, "dc_r_mw", "tazel_morvish_dc_tie_flow_watts", "r", 1e6, ""},
    {Record_Field::DC_S, "dc_s_mw", "tazel_morvish_dc_tie_flow_watts", "s", 1e6, ""},
    {Record_Field::DC_Net, "dc_net_mw", "tazel_morvish_dc_net_flow_watts", "", 1e6,
     "Net flow over the DC ties in the latest record."},
}};

struct Latest_Record {
    std::shared_ptr<const Day_Records> Day;
    const Stored_Record* Record = nullptr;
};

// The newest record held: the last of the day the monitor is recording, or of the last day.
std::optional<Latest_Record> Find_Latest_Record(const History& history);

// The day a live view shows: the monitor's, or the last one recorded.
std::optional<Day_Key> Live_Day(const History& history);

// A reading's text as a number; the record line's numbers are plain decimals.
double Reading_Value(std::string_view text);

} // namespace tazel
