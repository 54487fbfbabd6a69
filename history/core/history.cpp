#include "history.h"

#include "frequency_band.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

namespace tazel {

namespace {

// Below this the second thread costs more than it saves.
constexpr std::int64_t Bytes_Worth_A_Thread = 4 << 20;
// A record is some 85 bytes of log; a day has an event every twenty or so of them.
constexpr std::int64_t Bytes_Per_Likely_Event = 512;

void Note_Day(std::vector<Day_Key>& days, Day_Key day) {
    // Nearly every record is of the day noted last.
    if (!days.empty() && days.back() == day)
        return;
    const auto at = std::lower_bound(days.begin(), days.end(), day);
    if (at == days.end() || *at != day)
        days.insert(at, day);
}

} // namespace

// The later half of a first reading, read on a second thread into a store of its own.
struct History::Part : Log_Sink {
    Record_Store Store{Summarise_Records};
    std::vector<Skipped_Line> Skipped;
    std::int64_t Lines_Skipped = 0;
    std::int64_t Duplicates = 0;
    std::int64_t Bytes_Read = 0;
    // Its own events, from a fresh start: joined to the first half's when its records all come
    // after those, which spares opening every sealed day again to work them out.
    Excursion_Tracker Tracker;
    Event_List Events;
    std::optional<std::int64_t> First_Minute, Last_Minute;
    bool Events_Stale = false;

    void Take_Record(const Record& record, const Line_Place& place) override {
        const auto added = Store.Add(record);
        if (added == Record_Store::Added::Duplicate) {
            ++Duplicates;
            return;
        }
        if (added == Record_Store::Added::Not_Placed) {
            Skip_Line({}, "too long to keep", place);
            return;
        }
        if (Events_Stale || added == Record_Store::Added::Out_Of_Order ||
            (Last_Minute && record.Minute <= *Last_Minute)) {
            Events_Stale = true;
            return;
        }
        if (!First_Minute)
            First_Minute = record.Minute;
        Last_Minute = record.Minute;
        const auto step = Tracker.Add(record);
        if (step.Ended)
            Events.Set_Back(Tracker.Ended());
        if (step.Started)
            Events.Push_Back(*Tracker.Open());
    }
    void Finish_Events() {
        if (Tracker.Open())
            Events.Set_Back(*Tracker.Open());
    }
    void Skip_Line(std::string_view, std::string_view why, const Line_Place& place) override {
        ++Lines_Skipped;
        if (Skipped.size() < Skipped_Lines_Kept)
            Skipped.push_back({std::string(place.File), place.Line, std::string(why)});
    }
};

Refresh_Result History::Refresh() {
    refreshing_ = {};
    Refresh_Result& result = refreshing_;

    const auto logs = logs_.Pending();
    // A first reading of months of dated logs: the later half of them goes to a second thread
    // and joins the rest afterwards. The running log, read last, is always read here.
    const size_t dated = logs.size() - (!logs.empty() && logs.back().Running_Log ? 1 : 0);
    std::int64_t dated_bytes = 0;
    for (size_t i = 0; i < dated; ++i)
        dated_bytes += logs[i].Size;
    size_t split = dated;
    if (dated >= 2 && dated_bytes >= Bytes_Worth_A_Thread) {
        std::int64_t first_half = 0;
        for (split = 0; split + 1 < dated && first_half < dated_bytes / 2; ++split)
            first_half += logs[split].Size;
    }
    std::optional<Part> part;
    std::exception_ptr part_failure;
    {
        std::jthread second;
        if (split < dated) {
            part.emplace();
            // Room for the events of the logs, taken once: pages of it not yet written to are
            // not resident, where a list grown by doubling holds two copies as it grows.
            const auto likely = static_cast<size_t>(dated_bytes / Bytes_Per_Likely_Event);
            events_.Reserve(events_.size() + likely);
            part->Events.Reserve(likely / 2);
            second = std::jthread([&] {
                try {
                    std::string buffer;
                    for (size_t i = split; i < dated; ++i)
                        part->Bytes_Read += logs_.Read(logs[i], *part, buffer);
                } catch (...) {
                    part_failure = std::current_exception();
                }
            });
        }
        for (size_t i = 0; i < split; ++i)
            result.Bytes_Read += logs_.Read(logs[i], *this, buffer_);
    }
    if (part_failure)
        std::rethrow_exception(part_failure);
    if (part)
        Join_Part(*part, result);
    for (size_t i = dated; i < logs.size(); ++i)
        result.Bytes_Read += logs_.Read(logs[i], *this, buffer_);

    if (events_stale_)
        Recompute_Events();
    Copy_Open_Event();
    return std::exchange(refreshing_, {});
}

void History::Join_Events(Part& part) {
    Copy_Open_Event();
    size_t from = 0;
    std::optional<Excursion_Event> joined;
    const auto& open = tracker_.Open();
    if (open && !part.Events.empty()) {
        // The open event runs on into the part's first, begun at its first record.
        const Excursion_Event next = part.Events.front();
        if (next.First_Minute == *part.First_Minute && next.First_Minute == open->Last_Minute + 1 &&
            next.Side == open->Side) {
            Excursion_Event event = *open;
            event.Last = next.Last;
            event.Last_Minute = next.Last_Minute;
            event.Minutes += next.Minutes;
            const bool beyond = event.Side == Band_Side::Low ? next.Extreme < event.Extreme
                                                             : next.Extreme > event.Extreme;
            if (beyond) {
                event.Extreme_Text = next.Extreme_Text;
                event.Extreme = next.Extreme;
                event.Extreme_At = next.Extreme_At;
            }
            events_.Set_Back(event);
            joined = std::move(event);
            from = 1;
        }
    }
    events_.Append(part.Events, from);
    // The tracker's open event is the part's last, or the one just joined when that is all the
    // part had.
    const bool joined_is_open = joined && from == part.Events.size() && part.Tracker.Open();
    tracker_.Take_Over(std::move(part.Tracker), joined_is_open ? &*joined : nullptr);
    last_fed_minute_ = part.Last_Minute;
}

void History::Join_Part(Part& part, Refresh_Result& result) {
    for (const auto& [day, records] : part.Store.Days())
        Note_Day(result.Days_Changed, day);
    part.Finish_Events();
    const bool in_order = !events_stale_ && !part.Events_Stale && part.First_Minute &&
                          (!last_fed_minute_ || *part.First_Minute > *last_fed_minute_);
    const std::int64_t held = part.Store.Record_Count();
    const std::int64_t twice = store_.Merge_From(std::move(part.Store));
    result.Records_Added += held - twice;
    result.Duplicates += part.Duplicates + twice;
    result.Bytes_Read += part.Bytes_Read;
    result.Lines_Skipped += part.Lines_Skipped;
    lines_skipped_ += part.Lines_Skipped;
    for (auto& line : part.Skipped)
        Keep_Skipped(std::move(line));
    if (held > 0 && in_order)
        Join_Events(part);
    else if (held > 0)
        events_stale_ = true;
}

void History::Keep_Skipped(Skipped_Line line) {
    if (skipped_.size() < Skipped_Lines_Kept)
        skipped_.push_back(std::move(line));
}

void History::Take_Record(const Record& record, const Line_Place& place) {
    if (place.Running_Log)
        running_day_ = Day_Of(record.Time);
    const auto added = store_.Add(record);
    if (added == Record_Store::Added::Duplicate) {
        ++refreshing_.Duplicates;
        return;
    }
    if (added == Record_Store::Added::Not_Placed) {
        Skip_Line(record.Text(Record_Field::Year), "too long to keep", place);
        return;
    }
    ++refreshing_.Records_Added;
    Note_Day(refreshing_.Days_Changed, Day_Of(record.Time));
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
    ++refreshing_.Lines_Skipped;
    Keep_Skipped({std::string(place.File), place.Line, std::string(why)});
}

void History::Feed_Tracker(const Record_Time& time, std::int64_t minute, float frequency,
                           std::string_view frequency_text) {
    last_fed_minute_ = minute;
    const auto step = tracker_.Add(time, minute, frequency, frequency_text);
    // events_ ends with the open event's place; its copy is brought up to date at the end of
    // the refresh, not at every minute it grows.
    if (step.Ended)
        events_.Set_Back(tracker_.Ended());
    if (step.Started)
        events_.Push_Back(*tracker_.Open());
}

void History::Copy_Open_Event() {
    if (tracker_.Open())
        events_.Set_Back(*tracker_.Open());
}

void History::Recompute_Events() {
    tracker_ = Excursion_Tracker{};
    events_.Clear();
    // About one minute in twenty is outside the band on a usual day, most of them alone.
    events_.Reserve(static_cast<size_t>(store_.Record_Count() / 16));
    last_fed_minute_.reset();
    events_stale_ = false;
    if (store_.Days().empty())
        return;
    store_.For_Each_Day(store_.Days().begin()->first, store_.Days().rbegin()->first,
                        [&](const Day_Records& day) {
                            for (const auto& r : day.Records) {
                                // A minute in the band with no event open changes nothing but the
                                // last minute, which only matters to an open event: most minutes
                                // need no time made for them.
                                if (!tracker_.Open() && !Outside_Band(r.Frequency)) {
                                    tracker_.Add(Record_Time{}, r.Minute, r.Frequency, {});
                                    last_fed_minute_ = r.Minute;
                                    continue;
                                }
                                Feed_Tracker(store_.Time_Of(day, r), r.Minute, r.Frequency,
                                             store_.Field_Text(day, r, Record_Field::Frequency));
                            }
                        });
}

std::vector<Day_Key> History::Days() const {
    std::vector<Day_Key> days;
    days.reserve(store_.Days().size());
    for (const auto& [key, day] : store_.Days())
        days.push_back(key);
    return days;
}

std::vector<Day_Key> History::Whole_Days() const {
    auto days = Days();
    if (logs_.Left_Logs_Unread() && !days.empty())
        days.erase(days.begin());
    return days;
}

Event_Range History::Events_On(Day_Key day) const {
    return tazel::Events_On(events_, day);
}

Day_Summary History::Summary(Day_Key day, const Held_Day& held) const {
    if (const Day_Summary* kept = held.Records_Summary()) {
        Day_Summary summary = *kept;
        Count_Events(summary, Events_On(day));
        return summary;
    }
    return Summarise_Day(store_.Zones(), *store_.Find_Day(day), Events_On(day));
}

Day_Summary History::Summary(Day_Key day) const {
    const auto found = store_.Days().find(day);
    if (found != store_.Days().end())
        return Summary(day, found->second);
    Day_Summary empty;
    empty.Day = day;
    return empty;
}

std::vector<Day_Summary> History::Summaries(Day_Key from, Day_Key to) const {
    std::vector<Day_Summary> rows;
    const auto& days = store_.Days();
    for (auto it = days.lower_bound(from); it != days.end() && it->first <= to; ++it)
        rows.push_back(Summary(it->first, it->second));
    return rows;
}

} // namespace tazel
