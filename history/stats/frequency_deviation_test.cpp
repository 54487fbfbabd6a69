/*
 * Table tests of the frequency parser and the millihertz formatting and binning. Each case pairs
 * an input with its exact expected result, and the input is streamed with a failure to name the
 * case that broke.
 */
#include "frequency_deviation.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// The cases cover a leading zero, the nine-decimal limit, both ends of the thousand-hertz range,
// and the malformed shapes the parser refuses: empty, a bare sign, a missing whole or fraction
// part, a trailing character and '+'.
TEST(Frequency_Deviation, ExactFromTheTextAsWritten) {
    struct Case {
        const char* text;
        std::optional<Deviation> deviation;
    } cases[] = {
        {"60.000", 0},
        {"60.012", 12'000'000},
        {"59.988", -12'000'000},
        {"59.9", -100'000'000},
        {"60", 0},
        {"060.0125", 12'500'000},
        {"59.999999999", -1},  // nine decimals: still whole nanohertz
        {"60.0000000001", {}}, // ten are not
        {"00.000", -60'000'000'000},
        {"-1.5", -61'500'000'000},
        {"1060.000", 1'000'000'000'000},
        {"1060.001", {}}, // beyond a thousand hertz off
        {"99999999999999999999999", {}},
        {"", {}},
        {"-", {}},
        {"60.", {}},
        {".5", {}},
        {"60.01x", {}},
        {"+60.0", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Deviation_Of(c.text), c.deviation) << c.text;
}

TEST(Frequency_Deviation, MillihertzTextAndBins) {
    struct Case {
        Deviation deviation;
        const char* text;
        std::int64_t bin;
    } cases[] = {
        {0, "0", 0},
        {12'000'000, "12", 12},
        {-12'000'000, "-12", -12},
        {12'500'000, "12.5", 12},
        {-12'500'000, "-12.5", -13}, // the bin at or below, not toward zero
        {-500'000, "-0.5", -1},
        {1, "0.000001", 0},
        {-1, "-0.000001", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Millihertz_Text(c.deviation), c.text) << c.deviation;
        EXPECT_EQ(Millihertz_Bin(c.deviation), c.bin) << c.deviation;
    }
}

} // namespace
} // namespace tazel
