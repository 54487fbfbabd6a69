// The latest record, whose readings the server publishes as JSON and metrics, each by the
// table of the readings.
#pragma once

#include "history.h"
#include "record_readings.h"

#include <array>
#include <optional>
#include <string_view>

namespace tazel {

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
