/*
 * Copies one day out of the history into a Web_Day: the day's neighbours, the total of records,
 * its latest record's time and readings, its summary, its events and its chart series.
 */
#include "web_day.h"

#include <iterator>

namespace tazel {

namespace {

// upper_bound gives the first day after `day`; lower_bound, one step back, gives the last day
// before it. Example with days 1, 3 and 5: from 3, later gives 5 and earlier gives 1; from 1,
// earlier gives nothing because lower_bound lands on begin.
std::optional<Day_Key> Neighbour(const History& history, Day_Key day, bool later) {
    const auto& days = history.Store().Days();
    if (later) {
        const auto it = days.upper_bound(day);
        return it == days.end() ? std::nullopt : std::optional(it->first);
    }
    const auto it = days.lower_bound(day);
    return it == days.begin() ? std::nullopt : std::optional(std::prev(it)->first);
}

} // namespace

std::optional<Web_Day> Copy_Web_Day(const History& history, Day_Key key) {
    const Record_Store& store = history.Store();
    const auto records = store.Find_Day(key);
    // A day that the store lists but that holds no records counts as absent, and back() below
    // needs at least one record.
    if (!records || records->Records.empty())
        return std::nullopt;
    Web_Day day;
    day.Day = key;
    day.Running = history.Running_Day() == key;
    day.Previous = Neighbour(history, key, false);
    day.Next = Neighbour(history, key, true);
    day.Records_Total = store.Record_Count();
    // The last stored record gives the latest time and readings, each reading as its field's text.
    const Stored_Record& latest = records->Records.back();
    day.Latest_Time = store.Time_Of(*records, latest);
    for (size_t i = 0; i < Record_Readings.size(); ++i)
        day.Latest_Readings[i] = store.Field_Text(*records, latest, Record_Readings[i].Field);
    day.Summary = history.Summary(key);
    const auto events = history.Events_On(key);
    day.Events.assign(events.begin(), events.end());
    // Only the last event of all can be open, and it is the day's last if the day shows it.
    day.Last_Event_Open = history.Last_Event_Open() && events.Holds_Last();
    day.Series = Make_Day_Series(*records);
    return day;
}

} // namespace tazel
