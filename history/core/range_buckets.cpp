/*
 * Cuts a span of days into calendar bars of a day, of a week starting on the day Weekday_Of counts
 * as 0, or of a month, choosing the size by the span's length. Days are handled as integer counts
 * from Days_From_Civil, and each bucket begins on its calendar boundary and is clipped to the
 * span. Bucket_Days walks the buckets and the day-ordered summaries together, adding each summary
 * to the bucket holding it and marking a bucket in part when a day is missing or short.
 */
#include "range_buckets.h"

#include <algorithm>

namespace tazel {

namespace {

std::int64_t Days_Of(Day_Key day) {
    return Days_From_Civil(day.Year, day.Month, day.Day);
}

// The first day of the bucket that holds `day`.
std::int64_t Bucket_Start(std::int64_t day, Bucket_Size size) {
    switch (size) {
    case Bucket_Size::Day:
        return day;
    case Bucket_Size::Week:
        // Weekday_Of counts from 0, so this steps back to that day of the week: 2014-01-01,
        // weekday 2, starts its week on 2013-12-30.
        return day - Weekday_Of(Day_From_Days(day));
    case Bucket_Size::Month: {
        const Day_Key key = Day_From_Days(day);
        return Days_From_Civil(key.Year, key.Month, 1);
    }
    }
    // Reached only by a value outside the three enumerators.
    return day;
}

std::int64_t Next_Bucket(std::int64_t start, Bucket_Size size) {
    switch (size) {
    case Bucket_Size::Day:
        return start + 1;
    case Bucket_Size::Week:
        return start + 7;
    case Bucket_Size::Month: {
        const Day_Key key = Day_From_Days(start);
        // December rolls over to the first of January of the next year.
        return key.Month == 12 ? Days_From_Civil(key.Year + 1, 1, 1)
                               : Days_From_Civil(key.Year, key.Month + 1, 1);
    }
    }
    return start + 1;
}

} // namespace

Bucket_Size Bucket_Size_For(Day_Key from, Day_Key to) {
    // Counts both ends: a span of one day is 1, and 2014-01-01 to 2014-04-30 is 120, still a bar a
    // day.
    const std::int64_t days = Days_Of(to) - Days_Of(from) + 1;
    if (days <= Daily_Bars_Most_Days)
        return Bucket_Size::Day;
    if (days <= Weekly_Bars_Most_Days)
        return Bucket_Size::Week;
    return Bucket_Size::Month;
}

bool Recorded_In_Part(const Day_Summary& day) {
    // With a 1440-minute day the limit is 1425: 1425 records are whole and 1424 are in part.
    return day.Records < day.Day_Minutes - Minutes_Missing_Allowed;
}

std::vector<Range_Bucket> Bucket_Days(std::span<const Day_Summary> days, Day_Key from, Day_Key to,
                                      Bucket_Size size) {
    std::vector<Range_Bucket> buckets;
    const std::int64_t first = Days_Of(from), last = Days_Of(to);
    // A reversed span gives no buckets.
    if (last < first)
        return buckets;
    auto day = days.begin();
    for (std::int64_t start = Bucket_Start(first, size); start <= last;
         start = Next_Bucket(start, size)) {
        const std::int64_t begin = std::max(start, first);
        const std::int64_t end = std::min(Next_Bucket(start, size) - 1, last);
        Range_Bucket bucket;
        bucket.First = Day_From_Days(begin);
        bucket.Last = Day_From_Days(end);
        bucket.Days = static_cast<int>(end - begin + 1);
        // The iterator is shared by all buckets: the loop stops at the first summary past this
        // bucket, which the next bucket then takes, and summaries before the span are passed over.
        for (; day != days.end() && Days_Of(day->Day) <= end; ++day) {
            if (Days_Of(day->Day) < begin)
                continue;
            ++bucket.Days_Recorded;
            bucket.Records += day->Records;
            bucket.Minutes_Outside += day->Minutes_Outside;
            bucket.Events_Low += day->Events_Low;
            bucket.Events_High += day->Events_High;
            bucket.In_Part |= Recorded_In_Part(*day);
        }
        // Calendar days with no summary count as gaps, so a bucket missing any day is in part.
        bucket.In_Part |= bucket.Days_Recorded < bucket.Days;
        buckets.push_back(bucket);
    }
    return buckets;
}

} // namespace tazel
