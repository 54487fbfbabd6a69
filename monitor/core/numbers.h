// Every number the monitor reads from text or writes as text goes through here, so that one set
// of rules holds everywhere. Nothing depends on the machine's locale.
//
// Reading: blanks (spaces, tabs) around the number are ignored; an optional sign; digits with
// commas among them, which are digit-group separators and skipped; an optional full stop and
// decimals. Exponents, currency signs, parentheses and every other form are a type mismatch, and
// so is the empty text. Whole-number targets round to the nearest whole number, halves to the
// even one; a value out of the target's range is an overflow.
//
// The exact forms: a comma must have a digit on both sides, so it can only stand inside the
// whole part ("45,123" and "1,2,3" are read, ",5", "5,", "1,,2", "1,.5" and "1.2,3" are not).
// A comma is never a decimal mark: "0,5" is five. Group sizes are not checked. Either side of the
// point may be empty but not both (".5" and "5." are read, "." is not). Nothing may stand between
// the sign and the digits. Other blanks (line ends, no-break spaces) are not skipped.
// Rounding is decided on the digits of the text, not on a binary value, so
// "0.50000000000000000001" rounds up and a very long digit string is simply an overflow.
//
// Writing: patterns such as "00.000" write at least as many integer digits as the pattern has
// zeros before the point (more when the value needs them) and exactly as many decimals as it has
// after; the value actually held is rounded half away from zero; a negative value gets "-"
// before its digits.
//
// "The value actually held" is the exact binary value: 59.92f is 59.9199981689453125 and shows
// as "59.920" in "0.000", while the double 0.15 is a little below 0.15 and shows as "0.1" in
// "0.0". A negative value that rounds to zero keeps its "-" ("-0.000"), since the value held is
// negative; negative zero is not negative and shows without it. Not-a-number and the infinities,
// which have no digits, are written "NaN", "Infinity" and "-Infinity" whatever the pattern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tazel {

std::int16_t To_Integer16(std::string_view text);
std::int32_t To_Integer32(std::string_view text);
// The single nearest to the decimal value, ties to even. A value too large for a single is an
// overflow; one too small for the smallest single becomes zero with its sign.
float To_Single(std::string_view text);

// Checked arithmetic: a result out of range throws an overflow.
std::int16_t Add16(std::int16_t a, std::int16_t b);
std::int32_t Add32(std::int32_t a, std::int32_t b);
// Narrows with a range check (for example a 32-bit position into a 16-bit one).
std::int16_t Checked16(long long value);

// A single as shown in a reading box: its value rounded to 7 significant digits, trailing zeros
// dropped, no point for a whole value, a zero before the point for values between -1 and 1,
// and never an exponent (large values are written out with zeros). The float's exact value is
// rounded half away from zero; negative zero shows as "0".
std::string Format_Single(float value);

// Applies a pattern of zeros with an optional point ("00.000", "0.0", "00000"). At least one zero
// must stand before the point and one after it when there is a point; any other pattern is a
// programming mistake and throws an invalid call.
std::string Format_Pattern(double value, std::string_view pattern);
std::string Format_Pattern(long long value, std::string_view pattern);
std::string Format_Pattern(int value, std::string_view pattern);

// A plain integer: decimal, no leading zeros, "-" when negative.
std::string Plain(long long value);

} // namespace tazel
