/*
 * Builds a span's statistics one record at a time. Add parses each record's text into an exact
 * Deviation and updates the span totals, the per-minute clock tables and the sorted per-day rows,
 * and counts the value in a dense array near 60 Hz or in a sparse map otherwise. Records whose
 * minute moves past the last one also go through Follow_Sequence, which uses a ring of recent
 * minutes to find gaps, stuck runs, spikes and the steps around quarter-hour boundaries. Finish
 * runs once, on an rvalue: it closes the open event, run and day, fixes the span's bounds and
 * minutes and its trailing gap, merges the two counts into percentiles and a histogram, and rolls
 * the days up into months.
 */
#include "span_stats.h"

#include "frequency_band.h"

#include <algorithm>
#include <cmath>

namespace tazel {

namespace {

// Whole-millihertz values within this of 60 Hz (every text the monitor's "00.000" can write) are
// counted in an array; any other value in a map.
constexpr std::int64_t Dense_Reach = 65536;

// Local minutes are split by floor division. For example, -1 gives day -1 at minute 1439, which is
// 23:59 on the previous day.
Record_Time Civil_Time(std::int64_t local_minutes, const std::string& zone) {
    const std::int64_t days =
        local_minutes >= 0 ? local_minutes / 1440 : -((-local_minutes + 1439) / 1440);
    const std::int64_t minute_of_day = local_minutes - days * 1440;
    // Days since 1970-01-01 back to a calendar date (the inverse of Days_From_Civil).
    const std::int64_t z = days + 719468;
    // Days are counted from 0000-03-01, which is 719,468 days before 1970-01-01, so a leap day
    // falls at the end of its year. The count is split into 400-year eras of 146,097 days each.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t mp = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
    // Months are counted from March, so the values 10 and 11 are January and February, which
    // belong to the following calendar year.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2);
    Record_Time time;
    time.Year = static_cast<std::int16_t>(year);
    time.Month = static_cast<std::uint8_t>(month);
    time.Day = static_cast<std::uint8_t>(day);
    time.Hour = static_cast<std::uint8_t>(minute_of_day / 60);
    time.Minute = static_cast<std::uint8_t>(minute_of_day % 60);
    time.Zone = zone;
    return time;
}

// The zone is ignored. Minutes_After therefore moves along the wall clock and keeps the zone name
// unchanged, even across a daylight-saving change.
std::int64_t Local_Minutes(const Record_Time& time) {
    return Days_From_Civil(time.Year, time.Month, time.Day) * 1440 + time.Hour * 60 + time.Minute;
}

Deviation Magnitude(Deviation d) {
    return d < 0 ? -d : d;
}

// Whether `a` goes before `b` in a list of largest steps: larger either way, then earlier.
bool Larger_Step(const Boundary_Step& a, const Boundary_Step& b) {
    return Magnitude(a.Three_Times) > Magnitude(b.Three_Times);
}

} // namespace

// Plain doubles, not long double: that is no wider on some machines, and under valgrind.
std::optional<double> Moments::Mean() const {
    // With no values, there is no mean and no deviation rather than a zero.
    if (Count == 0)
        return std::nullopt;
    // The whole quotient is exact; only the remainder's share is rounded.
    const auto whole = static_cast<std::int64_t>(Sum / Count);
    // For example, a Sum of 7 nanohertz over a Count of 2 gives 3 plus 1/2, which is 3.5 nanohertz
    // before conversion to millihertz.
    const auto rest = static_cast<std::int64_t>(Sum % Count);
    return (static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(Count)) /
           Nanohertz_Per_Millihertz;
}

std::optional<double> Moments::Standard_Deviation() const {
    if (Count == 0)
        return std::nullopt;
    // N Σx² - (Σx)², exact and never negative, then rounded once to a double.
    const Wide_Sum spread = static_cast<Wide_Sum>(Count) * Sum_Squares - Sum * Sum;
    // The square root of N Σx² - (Σx)², divided by N, is the population standard deviation, which
    // divides by N rather than N - 1.
    return std::sqrt(static_cast<double>(spread)) / static_cast<double>(Count) /
           Nanohertz_Per_Millihertz;
}

std::optional<double> Boundary_Steps::Mean() const {
    const auto mean = Steps.Mean();
    // A step is stored as a three-minute sum minus the previous three-minute sum, so dividing by 3
    // gives the mean minute's change.
    return mean ? std::optional(*mean / 3) : std::nullopt;
}

std::optional<double> Boundary_Steps::Standard_Deviation() const {
    const auto sd = Steps.Standard_Deviation();
    return sd ? std::optional(*sd / 3) : std::nullopt;
}

std::int64_t Weekday_From_Sunday(Day_Key day) {
    const std::int64_t days = Days_From_Civil(day.Year, day.Month, day.Day);
    // The added 7 keeps the result in 0..6 for days before 1970. For example, -5 (1969-12-27)
    // gives 6, which is Saturday.
    return ((days + 4) % 7 + 7) % 7; // 1970-01-01 was a Thursday
}

Record_Time Minutes_After(const Record_Time& time, std::int64_t minutes) {
    return Civil_Time(Local_Minutes(time) + minutes, time.Zone);
}

Stats_Builder::Stats_Builder(Stats_Options options, std::optional<Day_Key> from,
                             std::optional<Day_Key> to)
    : from_(from), to_(to), dense_(2 * Dense_Reach + 1) {
    stats_.Options = options;
    // Four boundaries per hour, at minutes 0, 15, 30 and 45.
    for (int i = 0; i < 4; ++i)
        stats_.Steps[i].Minute = i * 15;
}

Period_Row& Stats_Builder::Row_Of(Day_Key day) {
    auto& days = stats_.Days;
    // Records mostly arrive in day order, so the last row is usually the right one. Otherwise the
    // binary search keeps Days sorted when an event or a step lands on an earlier day.
    if (!days.empty() && days.back().Day == day)
        return days.back();
    auto it = std::lower_bound(days.begin(), days.end(), day,
                               [](const Period_Row& row, Day_Key d) { return row.Day < d; });
    if (it == days.end() || it->Day != day) {
        Period_Row row;
        row.Day = day;
        it = days.insert(it, row);
    }
    return *it;
}

void Stats_Builder::Add(const Record_Time& time, std::int64_t minute, float frequency,
                        std::string_view frequency_text) {
    const auto parsed = Deviation_Of(frequency_text);
    // A text that does not parse is counted only as Unplaced; it adds nothing to Records or to any
    // table.
    if (!parsed) {
        ++stats_.Unplaced;
        return;
    }
    const Deviation value = *parsed;
    const Day_Key day = Day_Of(time);
    if (day_ != day) {
        // A day's Day_Minutes is set only when the day changes, as 1440 plus the first offset
        // minus the last. For example, offsets of -360 and -300 give 1380.
        if (day_ && day_first_offset_)
            Row_Of(*day_).Day_Minutes = 1440 + *day_first_offset_ - *day_last_offset_;
        day_ = day;
        day_first_offset_.reset();
        day_last_offset_.reset();
    }
    // A zone with no known offset leaves the day's offsets as they were.
    if (const auto offset = Zone_Offset_Minutes(time.Zone)) {
        if (!day_first_offset_)
            day_first_offset_ = offset;
        day_last_offset_ = offset;
        if (!first_offset_)
            first_offset_ = offset;
        last_offset_ = offset;
    }

    Span_Stats& s = stats_;
    ++s.Records;
    if (!s.First)
        s.First = time;
    s.Last = time;

    Distribution& d = s.Values;
    d.All.Add(value);
    if (!d.Lowest || value < d.Lowest->Value)
        d.Lowest = Value_At{value, time};
    if (!d.Highest || value > d.Highest->Value)
        d.Highest = Value_At{value, time};
    const std::int64_t mhz = value / Nanohertz_Per_Millihertz;
    // Only whole millihertz within reach go to the array; any value with a fraction or beyond
    // reach is counted in the map.
    if (value % Nanohertz_Per_Millihertz == 0 && mhz >= -Dense_Reach && mhz <= Dense_Reach)
        ++dense_[static_cast<size_t>(mhz + Dense_Reach)];
    else
        ++sparse_[value];
    // The band sides are judged from the float frequency, not from the exact deviation.
    const bool outside = Outside_Band(frequency);
    const bool low = outside && frequency < 60.0f;
    const bool high = outside && !low;
    d.Outside_Low += low;
    d.Outside_High += high;
    for (size_t i = 0; i < Beyond_Millihertz.size(); ++i)
        d.Beyond[i] += Magnitude(value) > Beyond_Millihertz[i] * Nanohertz_Per_Millihertz;

    // Clock fields out of range are left out of the clock tables but still counted in the span and
    // day totals.
    if (time.Minute < 60)
        s.Minute_Of_Hour[time.Minute].Add(value);
    if (time.Hour < 24 && time.Minute < 60) {
        const size_t clock = time.Hour * 60u + time.Minute;
        s.Clock_All[clock].Add(value);
        const auto weekday = Weekday_From_Sunday(day);
        (weekday == 0 || weekday == 6 ? s.Clock_Weekends : s.Clock_Weekdays)[clock].Add(value);
    }

    Period_Row& row = Row_Of(day);
    row.Values.Add(value);
    row.Outside_Low += low;
    row.Outside_High += high;
    if (time.Hour < 24) {
        ++row.Hour_Count[time.Hour];
        row.Hour_Sum[time.Hour] += value;
    }

    // The tracker sees every parsed record. A record whose minute is not past the last one
    // followed counts everywhere above but stays out of gaps, runs, spikes and steps.
    if (tracker_.Add(time, minute, frequency, frequency_text).Ended)
        Take_Event(tracker_.Ended());
    if (!last_minute_ || minute > *last_minute_)
        Follow_Sequence(time, minute, value);
}

void Stats_Builder::Follow_Sequence(const Record_Time& time, std::int64_t minute, Deviation value) {
    Span_Stats& s = stats_;
    const std::int64_t gap_minutes = s.Options.Gap_Minutes;
    if (last_minute_) {
        // For example, a last minute of 100 and a current minute of 105 leave 4 minutes missing.
        // The gap runs from the minute after the last record to the minute before this one.
        const std::int64_t missing = minute - *last_minute_ - 1;
        if (missing >= gap_minutes && missing > 0)
            s.Gaps.push_back(Gap{Minutes_After(Back(0).Time, 1), Minutes_After(time, -1), missing});
    } else {
        // The span's start: midnight of its first day, in the first record's zone.
        const Day_Key from = from_.value_or(Day_Of(time));
        // Midnight of the first day, as a minute count, is local midnight minus the zone offset.
        // For example, an offset of -360 puts it 360 minutes after local midnight's count.
        const std::int64_t start = Days_From_Civil(from.Year, from.Month, from.Day) * 1440 -
                                   Zone_Offset_Minutes(time.Zone).value_or(0);
        const std::int64_t missing = minute - start;
        if (missing >= gap_minutes && missing > 0) {
            Record_Time midnight{from.Year, from.Month, from.Day, 0, 0, 0, time.Zone};
            s.Gaps.push_back(Gap{midnight, Minutes_After(time, -1), missing});
        }
    }

    // A stuck run continues only while the same value arrives in the very next minute; anything
    // else closes the run and starts a new one at this record.
    if (stuck_ && stuck_->Value == value && last_minute_ && minute == *last_minute_ + 1) {
        stuck_->Last = time;
        ++stuck_->Records;
    } else {
        End_Stuck();
        stuck_ = Stuck_Run{time, time, 1, value};
    }

    // This entry becomes the newest in the ring that the spike and step checks below read.
    recent_[next_] = Recent{minute, value, time};
    next_ = (next_ + 1) % Ring;
    ++held_;
    last_minute_ = minute;

    // A spike needs three consecutive minutes whose middle value stands at least Spike above or
    // below both neighbours. For example, with a Spike of 5 mHz, the sequence 10, 20, 10 flags 20
    // as a spike upward.
    if (held_ >= 3 && Back(1).Minute == minute - 1 && Back(2).Minute == minute - 2) {
        const Recent& middle = Back(1);
        const Deviation before = middle.Value - Back(2).Value;
        const Deviation after = middle.Value - value;
        const Deviation spike = s.Options.Spike;
        if ((before >= spike && after >= spike) || (before <= -spike && after <= -spike))
            s.Spikes.push_back(Spike{middle.Time, middle.Value, Back(2).Value, value, before > 0});
    }

    // A boundary's step is known at its third minute, when the six minutes around it are all in.
    if (held_ >= Ring && Back(Ring - 1).Minute == minute - static_cast<std::int64_t>(Ring - 1)) {
        for (auto& steps : s.Steps) {
            // For the boundary at minute 0, the check runs at :02. The sum of :00, :01 and :02 is
            // compared with the sum of :57, :58 and :59.
            if (time.Minute != (steps.Minute + 2) % 60)
                continue;
            const Deviation after = Back(0).Value + Back(1).Value + Back(2).Value;
            const Deviation before = Back(3).Value + Back(4).Value + Back(5).Value;
            // The step is dated at the boundary's first minute.
            const Boundary_Step step{Back(2).Time, after - before};
            steps.Steps.Add(step.Three_Times);
            auto& largest = steps.Largest;
            // upper_bound places a step after others of equal size, so on ties the earlier step
            // stays ahead.
            const auto place = std::upper_bound(
                largest.begin(), largest.end(), step,
                [](const Boundary_Step& a, const Boundary_Step& b) { return Larger_Step(a, b); });
            // A step is kept only if it would land among the first Largest_Steps, and the list is
            // then trimmed back to that length.
            if (static_cast<size_t>(place - largest.begin()) < s.Options.Largest_Steps) {
                largest.insert(place, step);
                if (largest.size() > s.Options.Largest_Steps)
                    largest.pop_back();
            }
            // Only the top-of-hour boundary feeds a day's largest step.
            if (steps.Minute == 0) {
                Period_Row& row = Row_Of(Day_Of(step.At));
                if (!row.Largest_Step || Larger_Step(step, *row.Largest_Step))
                    row.Largest_Step = step;
            }
        }
    }
}

void Stats_Builder::End_Stuck() {
    // Runs shorter than Stuck_Records are dropped.
    if (stuck_ && stuck_->Records >= stats_.Options.Stuck_Records)
        stats_.Stuck.push_back(*stuck_);
    stuck_.reset();
}

void Stats_Builder::Take_Event(const Excursion_Event& event) {
    // An event is counted on the day it began, even if it lasts past midnight.
    Period_Row& row = Row_Of(event.First_Day());
    const bool low = event.Side == Band_Side::Low;
    (low ? row.Events_Low : row.Events_High) += 1;
    if (event.Minutes >= stats_.Options.Sustained_Minutes) {
        (low ? row.Sustained_Low : row.Sustained_High) += 1;
        stats_.Sustained.push_back(event);
    }
}

Span_Stats Stats_Builder::Finish() && {
    Span_Stats& s = stats_;
    // The last day's Day_Minutes is set here, because Add sets it only when the day changes.
    if (auto open = tracker_.Finish())
        Take_Event(*open);
    End_Stuck();
    if (day_ && day_first_offset_)
        Row_Of(*day_).Day_Minutes = 1440 + *day_first_offset_ - *day_last_offset_;

    // Given bounds take precedence over the days that have records. With no records and an open
    // end, From, To and Span_Minutes keep their defaults.
    if (s.First) {
        s.From = from_.value_or(Day_Of(*s.First));
        s.To = to_.value_or(Day_Of(*s.Last));
    } else if (from_ && to_) {
        s.From = *from_;
        s.To = *to_;
    }
    if (s.First || (from_ && to_)) {
        const std::int64_t days = Days_From_Civil(s.To.Year, s.To.Month, s.To.Day) -
                                  Days_From_Civil(s.From.Year, s.From.Month, s.From.Day) + 1;
        s.Span_Minutes = days * 1440;
        // Each day whose length is not 1440 minutes adjusts the total. Days without records count
        // a full 1440.
        for (const auto& row : s.Days)
            s.Span_Minutes += row.Day_Minutes - 1440;
    }
    const Day_Key after_to = [&] {
        Record_Time t{s.To.Year, s.To.Month, s.To.Day, 0, 0, 0, {}};
        return Day_Of(Minutes_After(t, 1440));
    }();
    if (held_ > 0) {
        // The span's end: the next midnight, in the last record's zone.
        const Recent& last = Back(0);
        const std::int64_t end =
            Days_From_Civil(after_to.Year, after_to.Month, after_to.Day) * 1440 -
            Zone_Offset_Minutes(last.Time.Zone).value_or(0);
        // This is the trailing gap up to the midnight after To. For example, a last record at
        // 23:50 on To leaves 9 minutes missing.
        const std::int64_t missing = end - last.Minute - 1;
        if (missing >= s.Options.Gap_Minutes && missing > 0)
            s.Gaps.push_back(
                Gap{Minutes_After(last.Time, 1), Minutes_After(last.Time, missing), missing});
    } else if (s.Span_Minutes > 0 && s.Span_Minutes >= s.Options.Gap_Minutes) {
        Record_Time start{s.From.Year, s.From.Month, s.From.Day, 0, 0, 0, {}};
        s.Gaps.push_back(Gap{start, Minutes_After(start, s.Span_Minutes - 1), s.Span_Minutes});
    }

    // Every value with its count, ascending: the percentiles and the histogram.
    std::vector<std::pair<Deviation, std::int64_t>> values;
    // The dense array is walked in ascending order; before each of its values, the sparse values
    // below it are taken. The merge relies on the map's keys coming out ascending. The final limit
    // takes every remaining sparse value, since Deviation_Of never yields a value beyond
    // Largest_Deviation.
    auto sparse = sparse_.begin();
    auto take_sparse_below = [&](Deviation limit) {
        for (; sparse != sparse_.end() && sparse->first < limit; ++sparse)
            values.push_back(*sparse);
    };
    for (size_t i = 0; i < dense_.size(); ++i) {
        if (dense_[i] == 0)
            continue;
        const Deviation value =
            (static_cast<std::int64_t>(i) - Dense_Reach) * Nanohertz_Per_Millihertz;
        take_sparse_below(value);
        values.emplace_back(value, dense_[i]);
    }
    take_sparse_below(Largest_Deviation + 1);
    Distribution& d = s.Values;
    const std::int64_t n = d.All.Count;
    if (n > 0) {
        std::int64_t below = 0;
        size_t at = 0;
        for (const int thousandths : Percentile_Thousandths) {
            // Nearest rank: the smallest value with at least p% of the values at or below it.
            const std::int64_t rank = std::max<std::int64_t>(
                1, (static_cast<Wide_Sum>(thousandths) * n + 99999) / 100000);
            // `below` and `at` carry over from one percentile to the next, which relies on
            // Percentile_Thousandths being ascending.
            while (below + values[at].second < rank)
                below += values[at++].second;
            d.Percentiles.push_back(Percentile{thousandths, values[at].first});
        }
    }
    for (const auto& [value, count] : values) {
        // The values arrive ascending, so equal floored bins are adjacent and merge into the last
        // entry.
        const std::int64_t bin = Millihertz_Bin(value);
        if (!d.Histogram.empty() && d.Histogram.back().first == bin)
            d.Histogram.back().second += count;
        else
            d.Histogram.emplace_back(bin, count);
    }

    // Days is sorted, so a new month row starts whenever the year or month changes. A month's
    // Day_Minutes sums only the days that have rows.
    for (const Period_Row& day : s.Days) {
        if (s.Months.empty() || s.Months.back().Day.Year != day.Day.Year ||
            s.Months.back().Day.Month != day.Day.Month) {
            Period_Row month;
            month.Day = Day_Key{day.Day.Year, day.Day.Month, 1};
            month.Day_Minutes = 0;
            s.Months.push_back(month);
        }
        Period_Row& month = s.Months.back();
        month.Values.Add(day.Values);
        month.Outside_Low += day.Outside_Low;
        month.Outside_High += day.Outside_High;
        month.Events_Low += day.Events_Low;
        month.Events_High += day.Events_High;
        month.Sustained_Low += day.Sustained_Low;
        month.Sustained_High += day.Sustained_High;
        month.Day_Minutes += day.Day_Minutes;
        if (day.Largest_Step &&
            (!month.Largest_Step || Larger_Step(*day.Largest_Step, *month.Largest_Step)))
            month.Largest_Step = day.Largest_Step;
        for (size_t h = 0; h < 24; ++h) {
            month.Hour_Count[h] += day.Hour_Count[h];
            month.Hour_Sum[h] += day.Hour_Sum[h];
        }
    }
    return std::move(stats_);
}

} // namespace tazel
