// A record's frequency as its distance from 60 Hz, exactly: read from the text the record wrote,
// never from the single the monitor holds, so that sums over years of minutes are whole numbers
// and two minutes that wrote the same text are the same value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

// Nanohertz: the monitor writes three decimals (whole millihertz), and any text of up to nine
// decimals is still a whole number of these.
using Deviation = std::int64_t;
inline constexpr Deviation Nanohertz_Per_Millihertz = 1'000'000;
// Beyond a thousand hertz off a text is no grid's frequency; keeping within it also keeps a
// decade's sum of squares inside 128 bits.
inline constexpr Deviation Largest_Deviation = 1'000'000'000'000;

// "60.012" is 12 mHz; "59.9" is -100 mHz. Nothing for a text that is not a plain decimal
// (-?digits[.digits]), has more than nine decimals or lies beyond Largest_Deviation.
std::optional<Deviation> Deviation_Of(std::string_view frequency_text);

// Millihertz, the unit every figure is given in, as the shortest exact text: "12", "-0.5".
std::string Millihertz_Text(Deviation deviation);

// The millihertz bin of a deviation: the whole millihertz at or below it.
std::int64_t Millihertz_Bin(Deviation deviation);

} // namespace tazel
