// What a day's page shows, copied out of the history: the copy is quick to take while the
// history is held still, and its JSON, the slow part, is then made without holding up the
// follow of the running log.
#pragma once

#include "day_series.h"
#include "history.h"
#include "web_readings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tazel {

struct Web_Day {
    Day_Key Day;
    bool Running = false; // the day the monitor is recording
    std::optional<Day_Key> Previous;
    std::optional<Day_Key> Next;
    std::int64_t Records_Total = 0; // of every day
    Record_Time Latest_Time;
    std::array<std::string, Record_Readings.size()> Latest_Readings; // as written, in that order
    Day_Summary Summary;
    std::vector<Excursion_Event> Events;
    bool Last_Event_Open = false; // the last of Events has not ended yet
    Day_Series Series;
};

// Nothing when the day has no records.
std::optional<Web_Day> Copy_Web_Day(const History& history, Day_Key day);

} // namespace tazel
