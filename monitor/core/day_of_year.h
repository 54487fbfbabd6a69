#pragma once

#include <cstdint>

namespace tazel {

// The day's number within its year. Every year divisible by 4 is a leap year (no century
// rule); a month outside 1 to 12 gives 99; the day is not checked against the month's length.
// Throws an overflow when the sum does not fit 16 bits.
std::int16_t Day_of_Year(std::int16_t IYEAR, std::int16_t IMONTH, std::int16_t IDOM);

} // namespace tazel
