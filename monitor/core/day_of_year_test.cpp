/*
 * Checks Day_of_Year against a table of dates. The table covers the leap rule, which has no
 * century exception, months outside 1 to 12 giving 99, day numbers taken unchecked, and both ends
 * of the 16-bit range. It also checks that totals past 32767 throw an overflow.
 */
#include "day_of_year.h"
#include "run_time_error.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// In December 32433 + 334 = 32767 just fits. January adds nothing, so -32768 comes back as it is.
TEST(Day_Of_Year, CountsLeapDaysForEveryFourthYearFromMarchOn) {
    struct Case {
        const char* name;
        std::int16_t year, month, day, doy;
    } cases[] = {
        {"1 January", 2013, 1, 1, 1},
        {"1 March, leap year", 2012, 3, 1, 61},
        {"1 March, common year", 2013, 3, 1, 60},
        {"1 March, century year counts as leap", 2100, 3, 1, 61},
        {"29 February never adds the leap day", 2012, 2, 29, 60},
        {"29 February of a common year", 2013, 2, 29, 60},
        {"31 December, leap year", 2012, 12, 31, 366},
        {"31 December, common year", 2013, 12, 31, 365},
        {"day 31 of a 30-day month runs into the next", 2013, 4, 31, 121},
        {"negative year divisible by 4 is leap", -4, 3, 1, 61},
        {"month 99", 2012, 99, 15, 99},
        {"month 0", 2012, 0, 15, 99},
        {"month 13", 2012, 13, 15, 99},
        {"negative month", 2012, -1, 15, 99},
        {"unrecognised month ignores any day", 2012, 99, 32767, 99},
        {"largest day that fits", 2013, 12, 32433, 32767},
        {"lowest day that fits", 2013, 1, -32768, -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Day_of_Year(c.year, c.month, c.day), c.doy) << c.name;
}

// Each case passes 32767 by at least one: 32434 + 334 = 32768, the 2012 leap day adds one to
// 32767, and 32767 + 59 in March goes far beyond it.
TEST(Day_Of_Year, SumBeyond16BitsIsAnOverflow) {
    struct Case {
        const char* name;
        std::int16_t year, month, day;
    } cases[] = {
        {"common year", 2013, 12, 32434},
        {"the leap day tips it over", 2012, 12, 32433},
        {"largest day in March", 2013, 3, 32767},
    };
    for (const auto& c : cases) {
        try {
            Day_of_Year(c.year, c.month, c.day);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const Run_Time_Error& e) {
            EXPECT_EQ(e.Kind(), Failure_Kind::Overflow) << c.name;
        }
    }
}

} // namespace
} // namespace tazel
