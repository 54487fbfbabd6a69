/*
 * Numbers a day within its year by adding the table's days before its month, plus one from March
 * on in years divisible by 4.
 */
#include "day_of_year.h"

#include "numbers.h"

#include <array>

namespace tazel {

std::int16_t Day_of_Year(std::int16_t IYEAR, std::int16_t IMONTH, std::int16_t IDOM) {
    static constexpr std::array<int, 12> days_before{0,   31,  59,  90,  120, 151,
                                                     181, 212, 243, 273, 304, 334};
    const int LEAP = IYEAR % 4 == 0 ? 1 : 0;
    if (IMONTH < 1 || IMONTH > 12)
        return 99;
    // Summed in long long so Checked16 sees the true total; 31 December 2012 gives 31 + 334 + 1 =
    // 366.
    return Checked16(static_cast<long long>(IDOM) + days_before[static_cast<size_t>(IMONTH - 1)] +
                     (IMONTH >= 3 ? LEAP : 0));
}

} // namespace tazel
