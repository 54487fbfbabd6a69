// The colours of the readings and of the band's sides, one table for every face of the
// history: the window's charts, the exported pictures and the web view's styles and charts.
// A low excursion is blue and a high one red wherever it is drawn, and so is each quantity.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tazel {

enum class Palette_Colour : std::uint8_t {
    Frequency,
    Time_Error,
    Demand,
    Capacity,
    Wind,
    Wind_Percent,
    DC_Net,
    Band,         // the band itself, shaded behind the frequency
    Low_Side,     // an excursion below the band
    High_Side,    // an excursion above the band
    Outside,      // the minutes outside the band, of either side, in a range's bars
    Outside_Part, // the same of a day recorded in part
};

struct Palette_Entry {
    Palette_Colour Colour;
    std::string_view Key; // the web styles' custom property: --colour-<Key>
    std::uint8_t Red, Green, Blue;
};

// How strongly a shading covers the plot behind a line, out of 255: light enough for the line
// to read through it.
inline constexpr std::uint8_t Band_Shade_Alpha = 40;
inline constexpr std::uint8_t Side_Shade_Alpha = 70;

std::span<const Palette_Entry> Reading_Palette();
const Palette_Entry& Palette_Of(Palette_Colour colour);

// "#c0392b".
std::string Palette_Hex(const Palette_Entry& entry);

// The palette as the web pages' styles read it: a custom property of each colour and of each
// shading, ":root { --colour-low: #1f5fbf; --shade-low: rgba(31, 95, 191, 0.275); ... }".
std::string Palette_Css();

} // namespace tazel
