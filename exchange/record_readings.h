// The twelve readings a record holds, described once for everything that shows or sends them:
// the monitor's state message and Home Assistant's sensors, the history's web JSON, page script,
// metrics and OpenMetrics export, and its charts. Each keeps only what is its own beside this
// (where the monitor's number comes from, a chart's colour), in a list that names the reading's
// field and is checked against this table where it is declared.
#pragma once

#include "record_fields.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace tazel {

struct Record_Reading {
    Record_Field Field;
    std::string_view Key; // in the web JSON, the page script and the state message
    // The state message's object that holds it, empty for none; there its key is the tie's.
    std::string_view Group;
    std::string_view Tie;  // the DC tie, for the five that are one group and one metric: "e"
    std::string_view Name; // as a dashboard or a page labels it
    std::string_view Unit;
    // Prometheus wants base units: megawatts go out as watts, a percentage as a ratio.
    std::string_view Metric_Name;
    double Metric_Scale;
    std::string_view Metric_Help; // on the first of a metric's readings only
};

// In the order of the record's fields: a group's members and a metric's stand together.
inline constexpr std::array<Record_Reading, 12> Record_Readings{{
    {Record_Field::Frequency, "frequency_hz", "", "", "Frequency", "Hz",
     "tazel_morvish_frequency_hertz", 1, "Grid frequency of the latest record."},
    {Record_Field::Time_Error, "time_error_s", "", "", "Time error", "s",
     "tazel_morvish_time_error_seconds", 1, "Time error of the latest record."},
    {Record_Field::Demand, "demand_mw", "", "", "Demand", "MW", "tazel_morvish_demand_watts", 1e6,
     "System demand of the latest record."},
    {Record_Field::Capacity, "capacity_mw", "", "", "Capacity", "MW",
     "tazel_morvish_capacity_watts", 1e6, "Capacity of the latest record."},
    {Record_Field::Wind, "wind_mw", "", "", "Wind", "MW", "tazel_morvish_wind_watts", 1e6,
     "Wind output of the latest record."},
    {Record_Field::Wind_Percent, "wind_percent", "", "", "Wind share", "%",
     "tazel_morvish_wind_demand_ratio", 0.01,
     "Wind output as a share of demand in the latest record."},
    {Record_Field::DC_E, "dc_e_mw", "dc_ties_mw", "e", "DC tie E", "MW",
     "tazel_morvish_dc_tie_flow_watts", 1e6, "Flow on each DC tie in the latest record."},
    {Record_Field::DC_L, "dc_l_mw", "dc_ties_mw", "l", "DC tie L", "MW",
     "tazel_morvish_dc_tie_flow_watts", 1e6, ""},
    {Record_Field::DC_N, "dc_n_mw", "dc_ties_mw", "n", "DC tie N", "MW",
     "tazel_morvish_dc_tie_flow_watts", 1e6, ""},
    {Record_Field::DC_R, "dc_r_mw", "dc_ties_mw", "r", "DC tie R", "MW",
     "tazel_morvish_dc_tie_flow_watts", 1e6, ""},
    {Record_Field::DC_S, "dc_s_mw", "dc_ties_mw", "s", "DC tie S", "MW",
     "tazel_morvish_dc_tie_flow_watts", 1e6, ""},
    {Record_Field::DC_Net, "dc_net_mw", "", "", "Net DC", "MW", "tazel_morvish_dc_net_flow_watts",
     1e6, "Net flow over the DC ties in the latest record."},
}};

// Where the reading of `field` stands in the table; the table's size for a field that is no
// reading (the time's).
constexpr size_t Reading_Index(Record_Field field) {
    size_t i = 0;
    while (i < Record_Readings.size() && Record_Readings[i].Field != field)
        ++i;
    return i;
}

// Whether a list of a consumer's own (each entry with a Field) names readings of the table,
// each once and in the table's order: all of them when `every`, else some.
template <typename List> constexpr bool In_Reading_Order(const List& list, bool every) {
    size_t next = 0, count = 0;
    for (const auto& entry : list) {
        const size_t at = Reading_Index(entry.Field);
        if (at == Record_Readings.size() || at < next)
            return false;
        next = at + 1;
        ++count;
    }
    return !every || count == Record_Readings.size();
}

// The table's own rules: a tie is in a group and only a tie is; a metric's readings stand
// together, as Prometheus wants a family's samples, the first with the family's help.
constexpr bool Readings_Hold_Together() {
    for (size_t i = 0; i < Record_Readings.size(); ++i) {
        const Record_Reading& r = Record_Readings[i];
        if (r.Group.empty() != r.Tie.empty())
            return false;
        const bool first_of_metric = i == 0 || Record_Readings[i - 1].Metric_Name != r.Metric_Name;
        if (first_of_metric == r.Metric_Help.empty())
            return false;
        for (size_t j = i + 2; j < Record_Readings.size(); ++j)
            if (Record_Readings[j].Metric_Name == r.Metric_Name &&
                Record_Readings[j - 1].Metric_Name != r.Metric_Name)
                return false;
    }
    return true;
}
static_assert(Readings_Hold_Together());

} // namespace tazel
