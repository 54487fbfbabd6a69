#include "history.h"

#include "excursions.h"

#include <algorithm>

namespace tazel {

Refresh_Result History::Refresh() {
    Refresh_Result result;
    result_ = &result;
    struct Clear_On_Exit {
        Refresh_Result*& pointer;
        ~Clear_On_Exit() { pointer = nullptr; }
    } clear{result_};
    result.Bytes_Read = logs_.Refresh(*this);
    if (events_stale_)
        Recompute_Events();
    return result;
}

void History::Take_Record(const Record& record, const Line_Place& place) {
    if (place.Running_Log)
        running_day_ = Day_Of(record.Time);
    const auto added = store_.Add(record);
    if (added == Record_Store::Added::Duplicate) {
        ++result_->Duplicates;
        return;
    }
    if (added == Record_Store::Added::Not_Placed) {
        Skip_Line(record.Text(Record_Field::Year), "too long to keep", place);
        return;
    }
    ++result_->Records_Added;
    const Day_Key day = Day_Of(record.Time);
    auto& changed = result_->Days_Changed;
    const auto at = std::lower_bound(changed.begin(), changed.end(), day);
    if (at == changed.end() || *at != day)
        changed.insert(at, day);
    if (events_stale_ || added == Record_Store::Added::Out_Of_Order ||
        (last_fed_minute_ && record.Minute <= *last_fed_minute_)) {
        events_stale_ = true;
        return;
    }
    Feed_Tracker(record.Time, record.Minute, record.Frequency,
                 record.Text(Record_Field::Frequency));
}

void History::Skip_Line(std::string_view, std::string_view why, const Line_Place& place) {
    ++lines_skipped_;
    if (result_)
        ++result_->Lines_Skipped;
    if (skipped_.size() < Skipped_Lines_Kept)
        skipped_.push_back({std::string(place.File), place.Line, std::string(why)});
}

void History::Feed_Tracker(const Record_Time& time, std::int64_t minute, float frequency,
                           std::string_view frequency_text) {
    last_fed_minute_ = minute;
    const auto step = tracker_.Add(time, minute, frequency, frequency_text);
    // events_ ends with a copy of the open event, kept as far as it goes.
    if (step.Ended)
        events_.back() = *step.Ended;
    if (step.Started)
        events_.push_back(*step.Started);
    else if (tracker_.Open())
        events_.back() = *tracker_.Open();
}

void History::Recompute_Events() {
    tracker_ = Excursion_Tracker{};
    events_.clear();
    last_fed_minute_.reset();
    events_stale_ = false;
    for (const auto& [key, day] : store_.Days()) {
        for (const auto& r : day.Records) {
            // A minute in the band with no event open changes nothing but the last minute,
            // which only matters to an open event: most minutes need no time made for them.
            if (!tracker_.Open() && !Outside_Band(r.Frequency)) {
                tracker_.Add(Record_Time{}, r.Minute, r.Frequency, {});
                last_fed_minute_ = r.Minute;
                continue;
            }
            Feed_Tracker(store_.Time_Of(day, r), r.Minute, r.Frequency,
                         store_.Field_Text(day, r, Record_Field::Frequency));
        }
    }
}

std::vector<Day_Key> History::Days() const {
    std::vector<Day_Key> days;
    days.reserve(store_.Days().size());
    for (const auto& [key, day] : store_.Days())
        days.push_back(key);
    return days;
}

std::span<const Excursion_Event> History::Events_On(Day_Key day) const {
    return tazel::Events_On(events_, day);
}

Day_Summary History::Summary(Day_Key day) const {
    if (const Day_Records* records = store_.Find_Day(day))
        return Summarise_Day(store_, *records, events_);
    Day_Summary empty;
    empty.Day = day;
    return empty;
}

std::vector<Day_Summary> History::Summaries(Day_Key from, Day_Key to) const {
    std::vector<Day_Summary> rows;
    const auto& days = store_.Days();
    for (auto it = days.lower_bound(from); it != days.end() && it->first <= to; ++it)
        rows.push_back(Summarise_Day(store_, it->second, events_));
    return rows;
}

} // namespace tazel
