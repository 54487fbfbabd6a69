/*
 * Checks Plain_Number against a table of inputs and expected texts, naming the input of each case
 * that fails.
 */
#include "number_text.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Plain_Number, DropsTheLeadingZerosOnly) {
    // "1.2.3" passes the whole part "1" and then fails at the fraction, whose digits stop at the
    // second point.
    const std::pair<const char*, const char*> cases[] = {
        {"08943", "8943"},
        {"02.3", "2.3"},
        {"-012", "-12"},
        {"00.000", "0.000"},
        {"0", "0"},
        {"60.000", "60.000"},
        {"-0.012", "-0.012"},
        // Not numbers: shown as the record wrote them.
        {"", ""},
        {"12a", "12a"},
        {"1.2.3", "1.2.3"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(Plain_Number(in), out) << in;
}

} // namespace
} // namespace tazel
