// The scales a chart's axes are drawn on: round value ticks that fit the room there is, time
// ticks on round minutes and hours, and an event's span on one day. Kept apart from the
// window so that every picture of a day (the window, the exports) agrees on them.
#pragma once

#include "day_series.h"
#include "excursion_events.h"
#include "record_time.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tazel {

struct Value_Scale {
    double Min = 0;
    double Max = 1;
    double Step = 1;  // between ticks; Min and Max are multiples of it
    int Decimals = 0; // enough to tell two ticks apart, no more
};

// The least range on steps of 1, 2 or 5 times a power of ten, no finer than `finest`, that holds
// low to high with at most `most_ticks` ticks, and at least three. A single value, or none at all,
// gets one step either side so that its axis still reads.
Value_Scale Nice_Scale(double low, double high, int most_ticks, double finest);

// Seconds between time labels: a round number of minutes or hours that puts at most
// `most_labels` (at least 2) over `span_seconds`.
int Time_Step_Seconds(int span_seconds, int most_labels);

// The span an event covers on `day`, in seconds from its midnight: from its first minute to
// the end of its last, cut at midnight for an event that runs in from the day before or on
// into the next.
struct Day_Span {
    int First_Second = 0;
    int Last_Second = 0;
};
Day_Span Event_Span_On(const Excursion_Event& event, Day_Key day);

// The lowest and the highest of `values` at the points whose seconds lie in [first, last];
// none when no point does.
std::optional<std::pair<float, float>> Range_In_View(std::span<const std::int32_t> seconds,
                                                     std::span<const float> values, int first,
                                                     int last);

} // namespace tazel
