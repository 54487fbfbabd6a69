// A range of days as bars: one a day over a few months, one a week or a month over longer
// spans, so that a year or ten still gives bars wide enough to see and to point at. Every
// calendar day of the span has its place, so a day without records shows as a gap.
#pragma once

#include "day_summary.h"

#include <span>
#include <vector>

namespace tazel {

enum class Bucket_Size { Day, Week, Month };

// Up to this many days a bar a day; up to two years a bar a week (Monday to Sunday); beyond, a
// bar a month.
inline constexpr int Daily_Bars_Most_Days = 120;
inline constexpr int Weekly_Bars_Most_Days = 731;
Bucket_Size Bucket_Size_For(Day_Key from, Day_Key to);

// A day counts as recorded in part when it lacks more than this many of its minutes: a restart
// of the monitor or a slow page costs a minute or two, which changes nothing worth seeing.
inline constexpr int Minutes_Missing_Allowed = 15;
bool Recorded_In_Part(const Day_Summary& day);

struct Range_Bucket {
    Day_Key First, Last; // the calendar days it covers, within the span
    int Days = 0;        // calendar days in it
    int Days_Recorded = 0;
    int Records = 0;
    int Minutes_Outside = 0;
    int Events_Low = 0, Events_High = 0;
    // A day of it without records, or recorded in part.
    bool In_Part = false;
};

// `days` are the span's summaries in day order (days without records left out), as
// History::Summaries gives them.
std::vector<Range_Bucket> Bucket_Days(std::span<const Day_Summary> days, Day_Key from, Day_Key to,
                                      Bucket_Size size);

} // namespace tazel
