// A record: one line of the running log per minute of the page's clock, comma-separated. The
// monitor writes its fields in this order and the history reads them back by it.
#pragma once

#include <cstdint>

namespace tazel {

// The twenty fields, in the order of the line.
enum class Record_Field : std::uint8_t {
    Year,
    Day_Of_Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    Zone,
    Frequency,
    Time_Error,
    Demand,
    Capacity,
    Wind,
    Wind_Percent,
    DC_E,
    DC_L,
    DC_N,
    DC_R,
    DC_S,
    DC_Net,
};
inline constexpr int Record_Field_Count = 20;

} // namespace tazel
