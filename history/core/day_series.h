// A day's readings as the charts draw them: points in time order, in stretches of minutes with
// none missing between them, so that a gap in the record shows as a gap and not as a line
// drawn across it.
#pragma once

#include "day_records.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tazel {

enum class Chart_Quantity : std::uint8_t {
    Frequency,
    Time_Error,
    Demand,
    Capacity,
    Wind,
    Wind_Percent,
    DC_Net,
};
inline constexpr int Chart_Quantity_Count = 7;

struct Day_Series {
    // Each point's place on the page's clock: seconds from the day's midnight.
    std::vector<std::int32_t> Seconds;
    std::array<std::vector<float>, Chart_Quantity_Count> Values;
    // Where each stretch begins, as an index into the points; the last runs to the end.
    std::vector<size_t> Stretch_Starts;

    const std::vector<float>& Of(Chart_Quantity q) const { return Values[static_cast<size_t>(q)]; }
};

// The point at index i is the day's record at index i.
Day_Series Make_Day_Series(const Day_Records& day);

} // namespace tazel
