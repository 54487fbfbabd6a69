// The monitor's timer: one tick every 30 seconds, which every rule counted in ticks relies on.
#pragma once

namespace tazel {

inline constexpr int Tick_Interval_Seconds = 30;

// The ticks in `minutes` of the timer's running.
constexpr int Ticks_In(int minutes) {
    return minutes * 60 / Tick_Interval_Seconds;
}

} // namespace tazel
