/*
 * Finds the newest stored record and reads a reading's text as a number; Find_Latest_Record looks
 * in Live_Day's day, which is the running day if set, else the store's last day.
 */
#include "web_readings.h"

#include <charconv>

namespace tazel {

std::optional<Day_Key> Live_Day(const History& history) {
    if (history.Running_Day())
        return history.Running_Day();
    const auto& days = history.Store().Days();
    if (days.empty())
        return std::nullopt;
    return days.rbegin()->first;
}

std::optional<Latest_Record> Find_Latest_Record(const History& history) {
    const auto day = Live_Day(history);
    if (!day)
        return std::nullopt;
    const auto records = history.Store().Find_Day(*day);
    // A running day with no records yet gives nothing; no earlier day is tried.
    if (!records || records->Records.empty())
        return std::nullopt;
    // Keeping the day's shared pointer keeps alive the record that the pointer points into.
    return Latest_Record{records, &records->Records.back()};
}

double Reading_Value(std::string_view text) {
    double value = 0;
    // from_chars takes no '+' and no leading point, and the records write neither.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace tazel
