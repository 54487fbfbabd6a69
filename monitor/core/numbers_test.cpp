/*
 * Checks the number rules that numbers.h states for reading, checked arithmetic and writing. Most
 * tests are tables of cases run in a loop, with each failing case named in its message. Failure_Of
 * catches the Run_Time_Error a call throws, so a test can check both the failure's kind and its
 * text. Bits compares floats by their bit patterns, so a zero with the wrong sign fails. The last
 * test switches the process locale and restores "C" before it checks anything.
 */
#include "numbers.h"
#include "run_time_error.h"

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tazel {
namespace {

// The failure a call throws, so that a case can check both its kind and its reason.
std::optional<Run_Time_Error> Failure_Of(const std::function<void()>& call) {
    // Only Run_Time_Error is caught; any other exception escapes and fails the test. A call that
    // returns normally gives nullopt.
    try {
        call();
    } catch (const Run_Time_Error& failure) {
        return failure;
    }
    return std::nullopt;
}

// Compares bit patterns, so that a zero of the wrong sign is caught.
std::uint32_t Bits(float value) {
    // EXPECT_EQ on floats treats 0.0f and -0.0f as equal; their bit patterns differ.
    return std::bit_cast<std::uint32_t>(value);
}

// The largest finite single, written out in full.
const std::string flt_max = "340282346638528859811704183484516925440";
// Halfway between the largest single and 2^128; the tie goes to the even neighbour, infinity.
const std::string flt_max_midpoint = "340282356779733661637539395458142568448";
// One below the midpoint, so reading it rounds down to the largest single instead of overflowing.
const std::string flt_max_below_midpoint = "340282356779733661637539395458142568447";
// A truncated decimal of the smallest subnormal single; its nearest single is that subnormal.
const std::string denorm_min = "0." + std::string(44, '0') + "1401298464324817070923729583";
// Far below half the smallest subnormal, so it underflows to a zero that keeps the text's sign.
const std::string far_too_small = "0." + std::string(60, '0') + "1";

// Each text goes through all three readers. For example, "-1,234.75" drops its comma to become
// -1234.75, which rounds to -1235 as a whole number.
TEST(Reading, AcceptsTheNumberForms) {
    struct Case {
        std::string text;
        std::int32_t whole;
        float single;
    } cases[] = {
        {" 17 ", 17, 17.0f},
        {"\t-5\t", -5, -5.0f},
        {"+8", 8, 8.0f},
        {"45,123", 45123, 45123.0f},
        {"1,2,3", 123, 123.0f},
        {"0,5", 5, 5.0f}, // a comma is never a decimal mark
        {"-1,234.75", -1235, -1234.75f},
        {".5", 0, 0.5f},
        {"5.", 5, 5.0f},
        {"-.25", 0, -0.25f},
        {"007.2500", 7, 7.25f},
        {"00000000000000000000000042", 42, 42.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(To_Integer32(c.text), c.whole) << c.text;
        // 45123 does not fit 16 bits, so the 16-bit reader is only tried on values inside its
        // range.
        if (c.whole >= std::numeric_limits<std::int16_t>::min() &&
            c.whole <= std::numeric_limits<std::int16_t>::max()) {
            EXPECT_EQ(To_Integer16(c.text), c.whole) << c.text;
        }
        EXPECT_EQ(To_Single(c.text), c.single) << c.text;
    }
}

// Blanks other than space and tab ("\n5", "5\r"), a blank between digits ("1 000"), and signs or
// commas in the wrong place must all fail the same way, with the quoted text in the reason.
TEST(Reading, RejectsEveryOtherFormAsTypeMismatch) {
    const std::string cases[] = {
        "",      "   ",  "\t",  "abc",  "12a",  "1e3",   "1E3", "$5",  "5$",  "(5)",   "4 5",
        "- 5",   "0x1A", "inf", "nan",  "+",    "-",     ".",   "-.",  "+-5", "--5",   "5-",
        "1.2.3", ",5",   "5,",  "1,,2", "1,.5", "1.2,3", "-,5", "\n5", "5\r", "1 000", "½",
    };
    for (const auto& text : cases) {
        for (const auto& read : std::initializer_list<std::function<void()>>{
                 [&] { To_Integer16(text); },
                 [&] { To_Integer32(text); },
                 [&] { To_Single(text); },
             }) {
            auto failure = Failure_Of(read);
            ASSERT_TRUE(failure) << "'" << text << "' was read";
            EXPECT_EQ(failure->Kind(), Failure_Kind::Type_Mismatch) << text;
            EXPECT_NE(std::string(failure->what()).find("'" + text + "' is not a number"),
                      std::string::npos)
                << failure->what();
        }
    }
}

// The halves are decided on the decimal digits. A double nearest "0.50000000000000000001" is
// exactly 0.5, which would tie to 0; reading the digits gives 1.
TEST(To_Integer, RoundsHalvesToEvenOnTheDecimalText) {
    struct Case {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"0.5", 0},
        {"1.5", 2},
        {"2.500000", 2},
        {"2.6", 3},
        {"-2.4", -2},
        {"-0.4", 0},
        // Beyond what a double can tell apart from the half.
        {"0.50000000000000000001", 1},
        {"0.49999999999999999999", 0},
        {"2.50000000000000000000000001", 3},
        {"-2.50000000000000000000000001", -3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(To_Integer32(c.text), c.expected) << c.text;
        EXPECT_EQ(To_Integer16(c.text), c.expected) << c.text;
    }
}

// Rounding comes before the range check. "32767.5" ties to even 32768, which overflows, while
// "-32768.5" ties to -32768, which fits. The same holds for "2147483647.5" against
// "-2147483648.5".
TEST(To_Integer, OverflowsOutsideTheRange) {
    struct Case {
        int bits;
        const char* text;
        std::optional<long long> expected; // none: overflow
    } cases[] = {
        {16, "32767", 32767},
        {16, "32768", std::nullopt},
        {16, "-32768", -32768},
        {16, "-32769", std::nullopt},
        {16, "32767.49", 32767},
        {16, "32767.5", std::nullopt},
        {16, "32766.5", 32766},
        {16, "-32768.5", -32768},
        {16, "-32768.51", std::nullopt},
        {16, "99999", std::nullopt},
        {16, "100000", std::nullopt},
        {32, "2147483647", 2147483647},
        {32, "2147483648", std::nullopt},
        {32, "-2147483648", -2147483648LL},
        {32, "-2147483649", std::nullopt},
        {32, "2147483647.5", std::nullopt},
        {32, "-2147483648.5", -2147483648LL},
        {32, "9,999,999,999", std::nullopt},
        {32, "99999999999999999999", std::nullopt},
        {32, "-99999999999999999999.4", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        auto read = [&]() -> long long {
            return c.bits == 16 ? To_Integer16(text) : To_Integer32(text);
        };
        if (c.expected) {
            EXPECT_EQ(read(), *c.expected) << c.text;
            continue;
        }
        auto failure = Failure_Of([&] { read(); });
        ASSERT_TRUE(failure) << c.text << " was read";
        EXPECT_EQ(failure->Kind(), Failure_Kind::Overflow) << c.text;
        // The reason must quote the text as given, commas included, and name the bit width.
        std::string reason = "'" + text + "' does not fit " + std::to_string(c.bits) + " bits";
        EXPECT_NE(std::string(failure->what()).find(reason), std::string::npos) << failure->what();
    }
}

// 16777217 lies halfway between the singles 16777216 and 16777218 and goes to the one with the
// even mantissa. 16777219 lies between 16777218 and 16777220 and goes up.
TEST(To_Single, NearestSingleUpToTheEdgesOfTheRange) {
    struct Case {
        std::string text;
        float expected;
    } cases[] = {
        {"59.998", 59.998f},
        {"0.1", 0.1f},
        {"-0.5", -0.5f},
        {"16777217", 16777216.0f}, // a tie, to the even neighbour
        {"16777219", 16777220.0f},
        {flt_max, std::numeric_limits<float>::max()},
        {"-" + flt_max, -std::numeric_limits<float>::max()},
        {flt_max_below_midpoint, std::numeric_limits<float>::max()},
        {denorm_min, std::numeric_limits<float>::denorm_min()},
        {far_too_small, 0.0f},
        {"-" + far_too_small, -0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bits(To_Single(c.text)), Bits(c.expected)) << c.text;

    // Texts at or beyond the midpoint, and ten to the 39th power, are past the largest single, so
    // they must overflow rather than become infinity.
    for (const std::string& text :
         {flt_max_midpoint, "-" + flt_max_midpoint, "1" + std::string(39, '0')}) {
        auto failure = Failure_Of([&] { To_Single(text); });
        ASSERT_TRUE(failure) << text << " was read";
        EXPECT_EQ(failure->Kind(), Failure_Kind::Overflow) << text;
    }
}

// Each case sits one step inside or outside a limit. "extremes cancel" shows that the sum, not
// each operand, is what gets checked: 32767 + -32768 gives -1.
TEST(Checked_Arithmetic, OverflowsJustPastTheEdges) {
    using Limits16 = std::numeric_limits<std::int16_t>;
    using Limits32 = std::numeric_limits<std::int32_t>;
    struct Case {
        const char* name;
        std::function<long long()> call;
        std::optional<long long> expected; // none: overflow
    } cases[] = {
        {"16: largest", [] { return Add16(32766, 1); }, 32767},
        {"16: one past largest", [] { return Add16(32767, 1); }, std::nullopt},
        {"16: smallest", [] { return Add16(-32767, -1); }, -32768},
        {"16: one past smallest", [] { return Add16(-32768, -1); }, std::nullopt},
        {"16: extremes cancel", [] { return Add16(Limits16::max(), Limits16::min()); }, -1},
        {"32: largest", [] { return Add32(Limits32::max() - 1, 1); }, Limits32::max()},
        {"32: one past largest", [] { return Add32(Limits32::max(), 1); }, std::nullopt},
        {"32: smallest", [] { return Add32(Limits32::min() + 1, -1); }, Limits32::min()},
        {"32: one past smallest", [] { return Add32(Limits32::min(), -1); }, std::nullopt},
        {"32: extremes cancel", [] { return Add32(Limits32::max(), Limits32::min()); }, -1},
        {"narrow: largest", [] { return Checked16(32767); }, 32767},
        {"narrow: one past largest", [] { return Checked16(32768); }, std::nullopt},
        {"narrow: smallest", [] { return Checked16(-32768); }, -32768},
        {"narrow: one past smallest", [] { return Checked16(-32769); }, std::nullopt},
        {"narrow: wraps to a small value", [] { return Checked16(65536 + 5); }, std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(c.call(), *c.expected) << c.name;
            continue;
        }
        auto failure = Failure_Of([&] { c.call(); });
        ASSERT_TRUE(failure) << c.name << " did not fail";
        EXPECT_EQ(failure->Kind(), Failure_Kind::Overflow) << c.name;
    }
}

// Significant digits are rounded half away from zero. 16777216 keeps seven digits as 1677722 and
// then pads with a zero. 1234568.5 becomes 1234569 where ties-to-even would give 1234568.
// 99999997952 rounds to 1.000000e11 and is written out as twelve digits.
TEST(Format_Single, SevenSignificantDigitsWithoutExponent) {
    struct Case {
        float value;
        std::string expected;
    } cases[] = {
        {59.998f, "59.998"},
        {45123.0f, "45123"},
        {60.0f, "60"},
        {0.1f, "0.1"},
        {-0.5f, "-0.5"},
        {-0.012f, "-0.012"},
        {0.01f, "0.01"}, // held as 0.00999999977...
        {0.0f, "0"},
        {-0.0f, "0"},
        {16777216.0f, "16777220"},
        {1.2345678e9f, "1234568000"},
        {1e-10f, "0.0000000001"},
        {1234567.5f, "1234568"},
        {1234568.5f, "1234569"}, // half away from zero, not to even
        {-1234568.5f, "-1234569"},
        {1.2999996f, "1.3"},
        {299.99997f, "300"},
        {99999997952.0f, "100000000000"},
        {std::numeric_limits<float>::max(), "3402823" + std::string(32, '0')},
        {std::numeric_limits<float>::denorm_min(), "0." + std::string(44, '0') + "1401298"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format_Single(c.value), c.expected) << c.expected;
}

// A single such as 59.92f becomes a double exactly, so the sixteen-decimal pattern shows all of
// its binary value. 9.9996 and 999.5 show that rounding can add an integer digit. -0.4 in "0"
// keeps its "-" because the value held is negative.
TEST(Format_Pattern, RoundsTheHeldValueHalfAwayFromZero) {
    struct Case {
        double value;
        const char* pattern;
        std::string expected;
    } cases[] = {
        {12.25, "0.0", "12.3"},
        {59.92f, "0.000", "59.920"},
        {59.92f, "0.0000000000000000", "59.9199981689453125"},
        {100.0f, "00.0", "100.0"},
        {7, "00.000", "07.000"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.05, "0.0", "0.1"},    // held a little above 0.05
        {0.15, "0.0", "0.1"},    // held a little below 0.15
        {2.675, "0.00", "2.67"}, // held a little below 2.675
        {9.9996, "0.000", "10.000"},
        {999.5, "000", "1000"},
        {0.4, "0", "0"},
        {123456, "00000", "123456"},
        {0.0, "00.000", "00.000"},
        {-0.0, "0.000", "0.000"},
        {-0.5, "0.000", "-0.500"},
        {-250.0, "0000", "-0250"},
        {-0.0004, "0.000", "-0.000"},
        {-0.4, "0", "-0"},
        {1e20, "0", "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0", "NaN"},
        {-std::numeric_limits<double>::infinity(), "0.0", "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format_Pattern(c.value, c.pattern), c.expected)
            << c.expected << " in " << c.pattern;
}

// Every digit of the value held, across the whole range of doubles and of singles: with more
// decimals than any double has, the pattern shows the exact value, as the C library prints it.
TEST(Format_Pattern, EnoughDecimalsShowTheExactValue) {
    // The smallest subnormal double has 1074 decimals in its exact expansion, so 1100 decimals
    // leave no digit rounded away.
    const std::string pattern = "0." + std::string(1100, '0');
    std::vector<double> values = {std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::denorm_min(),
                                  9007199254740993.0, // 2^53 + 1: the first odd double missing
                                  59.998f,
                                  -0.711f};
    // A fixed seed and a fixed linear congruential step give the same "random" values on every
    // run, so a failure can be repeated.
    std::uint64_t state = 12345;
    auto next = [&] { return state = state * 6364136223846793005ULL + 1442695040888963407ULL; };
    // Exponent fields go from 0 (subnormals) up to 2046 in steps of 3. The field 2047, which holds
    // infinities and NaN, is left out. The top 52 bits of each draw fill the mantissa.
    for (std::uint64_t exponent = 0; exponent < 2047; exponent += 3) {
        const std::uint64_t mantissa = next() >> 12;
        values.push_back(std::bit_cast<double>(exponent << 52 | mantissa));
        // The mask clears the low 12 mantissa bits, adding negative values with shorter binary
        // expansions.
        values.push_back(-std::bit_cast<double>(exponent << 52 | (mantissa & 0xFFFFFFFFFF000ULL)));
    }
    // The biased exponents 0 to 254 of a single, each with a 23-bit mantissa from the top of a
    // draw. The float then widens to a double exactly.
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent)
        values.push_back(
            std::bit_cast<float>(exponent << 23 | static_cast<std::uint32_t>(next() >> 41)));
    for (double value : values) {
        if (value == 0)
            continue; // the library prints a negative zero's sign
        // The largest double has 309 integer digits. With the point and 1100 decimals that is 1410
        // characters, plus sign and terminator, so 1500 is enough.
        std::vector<char> exact(1500);
        std::snprintf(exact.data(), exact.size(), "%.1100f", value);
        ASSERT_EQ(Format_Pattern(value, pattern), exact.data()) << std::hexfloat << value;
    }
}

// The smallest long long cannot be negated within long long, yet its full digits must still be
// written.
TEST(Format_Pattern, WholeNumbers) {
    struct Case {
        long long value;
        const char* pattern;
        std::string expected;
    } cases[] = {
        {5, "0.0", "5.0"},
        {-250, "0000", "-0250"},
        {250, "0", "250"},
        {123456, "00000", "123456"},
        {0, "000", "000"},
        {-3, "00.00", "-03.00"},
        {std::numeric_limits<long long>::min(), "0", "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format_Pattern(c.value, c.pattern), c.expected) << c.expected;
    // A plain int literal picks the int overload.
    EXPECT_EQ(Format_Pattern(42, "0000"), "0042");
}

// Each pattern is also tried with NaN, so the pattern must be rejected even when the value would
// be written as "NaN" regardless of the pattern.
TEST(Format_Pattern, MalformedPatternIsAnInvalidCall) {
    for (const char* pattern : {"", "#.##", "0.", ".0", "0.0.0", "0,000", "0 0", "00-"}) {
        for (const auto& format : std::initializer_list<std::function<void()>>{
                 [&] { Format_Pattern(1.5, pattern); },
                 [&] { Format_Pattern(1LL, pattern); },
                 [&] { Format_Pattern(std::numeric_limits<double>::quiet_NaN(), pattern); },
             }) {
            auto failure = Failure_Of(format);
            ASSERT_TRUE(failure) << "'" << pattern << "' was applied";
            EXPECT_EQ(failure->Kind(), Failure_Kind::Invalid_Call) << pattern;
        }
    }
}

// No group separators are written, and both long long extremes come out in full.
TEST(Plain, DecimalWithoutGrouping) {
    struct Case {
        long long value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {1000000, "1000000"},
        {-5, "-5"},
        {std::numeric_limits<long long>::min(), "-9223372036854775808"},
        {std::numeric_limits<long long>::max(), "9223372036854775807"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Plain(c.value), c.expected);
}

// The GUI library sets the locale from the environment; a comma decimal mark must not leak in.
TEST(Numbers, IgnoreTheLocale) {
    // setlocale returns null for a locale that is not installed, so the first name that works is
    // kept.
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
        if ((chosen = std::setlocale(LC_ALL, name)))
            break;
    }
    // Without any comma-decimal locale the test cannot show anything, so it is skipped instead of
    // passed.
    if (!chosen)
        GTEST_SKIP() << "no locale with a comma decimal mark is installed";
    // All three results are taken under the foreign locale. The locale goes back to "C" before the
    // checks, so later tests in the process run as usual whatever these checks find.
    std::string single = Format_Single(1.5f);
    std::string pattern = Format_Pattern(1.5, "0.00");
    float read = To_Single("1,234.5");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(single, "1.5");
    EXPECT_EQ(pattern, "1.50");
    EXPECT_EQ(read, 1234.5f);
}

} // namespace
} // namespace tazel
