#include "numbers.h"

#include "run_time_error.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tazel {

namespace {

std::string Quoted(std::string_view text) {
    // Appended piece by piece: GCC 12 reports a false -Wrestrict on "'" + std::string at -O2.
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

[[noreturn]] void Not_A_Number(std::string_view text) {
    throw Run_Time_Error(Failure_Kind::Type_Mismatch, Quoted(text) + " is not a number");
}

[[noreturn]] void Does_Not_Fit(std::string_view text, std::string_view target) {
    throw Run_Time_Error(Failure_Kind::Overflow,
                         Quoted(text) + " does not fit " + std::string(target));
}

bool Is_Blank(char c) {
    return c == ' ' || c == '\t';
}
bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

void Drop_Trailing_Zeros(std::string& digits) {
    // npos + 1 wraps to 0: all zeros leave nothing.
    digits.erase(digits.find_last_not_of('0') + 1);
}

// A number read from text, kept as its decimal digits so that rounding never goes through a
// binary value. Leading zeros of the whole part and trailing zeros of the fraction are dropped,
// so an exact half shows as a fraction of just "5".
struct Decimal_Text {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

Decimal_Text Read_Decimal(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && Is_Blank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && Is_Blank(rest.back()))
        rest.remove_suffix(1);

    Decimal_Text number;
    size_t i = 0;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
        number.negative = rest[i] == '-';
        ++i;
    }
    for (; i < rest.size() && (Is_Digit(rest[i]) || rest[i] == ','); ++i) {
        if (rest[i] != ',') {
            if (!number.whole.empty() || rest[i] != '0')
                number.whole += rest[i];
            continue;
        }
        // A comma is only ever a group separator, so it must stand between two digits.
        bool digit_before = i > 0 && Is_Digit(rest[i - 1]);
        bool digit_after = i + 1 < rest.size() && Is_Digit(rest[i + 1]);
        if (!digit_before || !digit_after)
            Not_A_Number(text);
    }
    bool any_digit = i > 0 && Is_Digit(rest[i - 1]);
    if (i < rest.size() && rest[i] == '.') {
        for (++i; i < rest.size() && Is_Digit(rest[i]); ++i) {
            number.fraction += rest[i];
            any_digit = true;
        }
    }
    if (i != rest.size() || !any_digit)
        Not_A_Number(text);
    Drop_Trailing_Zeros(number.fraction);
    return number;
}

template <typename Whole> Whole Round_To_Whole(std::string_view text, std::string_view target) {
    Decimal_Text number = Read_Decimal(text);
    using Limits = std::numeric_limits<Whole>;
    // Longer digit strings cannot fit, and checking first keeps the sum below from overflowing.
    if (number.whole.size() > static_cast<size_t>(Limits::digits10 + 1))
        Does_Not_Fit(text, target);
    unsigned long long magnitude = 0;
    for (char c : number.whole)
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');

    const std::string& fraction = number.fraction;
    if (!fraction.empty()) {
        bool above_half = fraction[0] > '5' || (fraction[0] == '5' && fraction.size() > 1);
        bool exact_half = fraction == "5";
        if (above_half || (exact_half && magnitude % 2 == 1))
            ++magnitude;
    }

    const unsigned long long limit =
        static_cast<unsigned long long>(Limits::max()) + (number.negative ? 1 : 0);
    if (magnitude > limit)
        Does_Not_Fit(text, target);
    long long value = static_cast<long long>(magnitude);
    return static_cast<Whole>(number.negative ? -value : value);
}

// The exact decimal value of a finite double: 0.digits times ten to the power point. Digits has
// no leading or trailing zeros and is empty for zero.
struct Exact_Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

Exact_Decimal Exact(double value) {
    Exact_Decimal exact;
    exact.negative = value < 0;
    if (value == 0)
        return exact;
    // The value is M * 2^-q with M a whole odd number: M * 5^q / 10^q, with q decimals and the
    // digits of M * 5^q, fewer than q plus the digits before the point. Asking for just those
    // keeps a reading's value (a single, q about 20) from costing the 800 digits of the worst
    // case (767 for the smallest double). to_chars rather than snprintf: snprintf writes the
    // locale's decimal mark, and the GUI library sets the locale from the user's environment.
    int exponent2 = 0; // |value| = fraction * 2^exponent2, fraction in [0.5, 1)
    const double fraction = std::frexp(std::fabs(value), &exponent2);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53)); // exact
    const int q = 53 - exponent2 - std::countr_zero(mantissa);
    // Above log10 |value|: 0.30103 is just above log10 2.
    const int whole_digits = exponent2 > 0 ? exponent2 * 30103 / 100000 + 1 : 0;
    const int precision = std::min(800, std::max(q, 0) + whole_digits + 1);
    char buffer[832];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                std::chars_format::scientific, precision);
    std::string_view written(buffer, static_cast<size_t>(result.ptr - buffer));
    size_t e = written.find('e');
    exact.digits = std::string(1, written[0]);
    exact.digits += written.substr(2, e - 2);
    Drop_Trailing_Zeros(exact.digits);

    std::string_view exponent = written.substr(e + 1);
    if (exponent.front() == '+')
        exponent.remove_prefix(1);
    int power = 0;
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), power);
    exact.point = power + 1;
    return exact;
}

// Keeps the first `keep` digits, rounding half away from zero; the sign stays as it was.
void Round_Half_Away(Exact_Decimal& number, int keep) {
    std::string& digits = number.digits;
    if (keep >= static_cast<int>(digits.size()))
        return;
    if (keep < 0) {
        // Even the first digit lies below the last place kept, so it is less than half of it.
        digits.clear();
        return;
    }
    bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i)
            digits[static_cast<size_t>(i)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++number.point;
        } else {
            ++digits[static_cast<size_t>(i)];
        }
    }
    Drop_Trailing_Zeros(digits);
}

// The digit standing `position` places after the start of the digits; zeros all around them.
char Digit_At(const Exact_Decimal& number, int position) {
    if (position < 0 || position >= static_cast<int>(number.digits.size()))
        return '0';
    return number.digits[static_cast<size_t>(position)];
}

struct Pattern {
    int whole_zeros = 0;
    int decimals = 0;
};

Pattern Read_Pattern(std::string_view text) {
    Pattern pattern;
    size_t i = 0;
    for (; i < text.size() && text[i] == '0'; ++i)
        ++pattern.whole_zeros;
    bool has_point = i < text.size() && text[i] == '.';
    if (has_point) {
        for (++i; i < text.size() && text[i] == '0'; ++i)
            ++pattern.decimals;
    }
    if (i != text.size() || pattern.whole_zeros == 0 || (has_point && pattern.decimals == 0))
        throw Run_Time_Error(Failure_Kind::Invalid_Call, Quoted(text) + " is not a number pattern");
    return pattern;
}

std::string Apply_Pattern(const Exact_Decimal& number, const Pattern& pattern) {
    std::string out = number.negative ? "-" : "";
    int whole_digits = std::max(pattern.whole_zeros, number.point);
    for (int position = number.point - whole_digits; position < number.point; ++position)
        out += Digit_At(number, position);
    if (pattern.decimals > 0) {
        out += '.';
        for (int position = number.point; position < number.point + pattern.decimals; ++position)
            out += Digit_At(number, position);
    }
    return out;
}

// Values that have no digits; arithmetic can still produce them.
std::string Not_Finite(double value) {
    if (std::isnan(value))
        return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

} // namespace

std::int16_t To_Integer16(std::string_view text) {
    return Round_To_Whole<std::int16_t>(text, "16 bits");
}

std::int32_t To_Integer32(std::string_view text) {
    return Round_To_Whole<std::int32_t>(text, "32 bits");
}

float To_Single(std::string_view text) {
    Decimal_Text number = Read_Decimal(text);
    std::string clean = number.negative ? "-" : "";
    clean += number.whole.empty() ? "0" : number.whole;
    if (!number.fraction.empty())
        clean += "." + number.fraction;

    float value = 0;
    auto [end, error] =
        std::from_chars(clean.data(), clean.data() + clean.size(), value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range || std::isinf(value)) {
        // Only a value of at least one can be too large, and only one below one too small.
        if (!number.whole.empty())
            Does_Not_Fit(text, "a single");
        return number.negative ? -0.0f : 0.0f;
    }
    if (error != std::errc() || end != clean.data() + clean.size())
        Not_A_Number(text);
    return value;
}

std::int16_t Add16(std::int16_t a, std::int16_t b) {
    int sum = a + b;
    if (sum < std::numeric_limits<std::int16_t>::min() ||
        sum > std::numeric_limits<std::int16_t>::max())
        Does_Not_Fit(Plain(a) + " + " + Plain(b), "16 bits");
    return static_cast<std::int16_t>(sum);
}

std::int32_t Add32(std::int32_t a, std::int32_t b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum < std::numeric_limits<std::int32_t>::min() ||
        sum > std::numeric_limits<std::int32_t>::max())
        Does_Not_Fit(Plain(a) + " + " + Plain(b), "32 bits");
    return static_cast<std::int32_t>(sum);
}

std::int16_t Checked16(long long value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        Does_Not_Fit(Plain(value), "16 bits");
    return static_cast<std::int16_t>(value);
}

std::string Format_Single(float value) {
    if (!std::isfinite(value))
        return Not_Finite(value);
    Exact_Decimal number = Exact(value);
    if (number.digits.empty())
        return "0";
    Round_Half_Away(number, 7);

    std::string out = number.negative ? "-" : "";
    if (number.point <= 0)
        out += '0';
    for (int position = 0; position < number.point; ++position)
        out += Digit_At(number, position);
    int digits = static_cast<int>(number.digits.size());
    if (digits > number.point) {
        out += '.';
        for (int position = number.point; position < digits; ++position)
            out += Digit_At(number, position);
    }
    return out;
}

std::string Format_Pattern(double value, std::string_view pattern) {
    Pattern parsed = Read_Pattern(pattern);
    if (!std::isfinite(value))
        return Not_Finite(value);
    Exact_Decimal number = Exact(value);
    Round_Half_Away(number, number.point + parsed.decimals);
    return Apply_Pattern(number, parsed);
}

std::string Format_Pattern(long long value, std::string_view pattern) {
    Pattern parsed = Read_Pattern(pattern);
    Exact_Decimal number;
    number.negative = value < 0;
    // Through unsigned so that the most negative value has a magnitude too.
    unsigned long long magnitude = static_cast<unsigned long long>(value);
    if (number.negative)
        magnitude = 0 - magnitude;
    if (magnitude != 0) {
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
        number.digits.assign(buffer, result.ptr);
        number.point = static_cast<int>(number.digits.size());
        Drop_Trailing_Zeros(number.digits);
    }
    return Apply_Pattern(number, parsed);
}

std::string Format_Pattern(int value, std::string_view pattern) {
    return Format_Pattern(static_cast<long long>(value), pattern);
}

std::string Plain(long long value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace tazel
