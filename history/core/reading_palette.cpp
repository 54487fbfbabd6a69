/*
 * Keeps every colour in one constant table ordered as Palette_Colour, so Palette_Of finds an entry
 * by using the enumerator's value as an index, and a compile-time check refuses a table in any
 * other order. Palette_Hex writes an entry as "#rrggbb". Palette_Css writes each entry as a
 * --colour- custom property, then writes the band and both sides again as --shade- properties in
 * rgba, with the alpha given as a fraction of 255.
 */
#include "reading_palette.h"

#include <array>
#include <cstdio>

namespace tazel {

namespace {

// In the order of Palette_Colour, checked below.
constexpr std::array<Palette_Entry, 12> Entries{{
    {Palette_Colour::Frequency, "frequency", 20, 20, 20},
    {Palette_Colour::Time_Error, "time-error", 120, 60, 160},
    {Palette_Colour::Demand, "demand", 200, 80, 0},
    {Palette_Colour::Capacity, "capacity", 90, 90, 90},
    {Palette_Colour::Wind, "wind", 0, 140, 0},
    {Palette_Colour::Wind_Percent, "wind-percent", 0, 130, 150},
    {Palette_Colour::DC_Net, "dc-net", 160, 0, 90},
    {Palette_Colour::Band, "band", 0, 170, 0},
    {Palette_Colour::Low_Side, "low", 31, 95, 191},
    {Palette_Colour::High_Side, "high", 200, 40, 40},
    {Palette_Colour::Outside, "outside", 90, 70, 130},
    {Palette_Colour::Outside_Part, "outside-part", 185, 175, 210},
}};

constexpr bool In_Order() {
    for (size_t i = 0; i < Entries.size(); ++i)
        if (static_cast<size_t>(Entries[i].Colour) != i)
            return false;
    return true;
}
// If an entry were added or moved, Palette_Of would return another colour's entry; this check
// stops the table from being built that way.
static_assert(In_Order(), "the palette's entries follow Palette_Colour");

// Writes alpha as a fraction of 255 with three decimals: 70 gives 0.275 and 40 gives 0.157.
std::string Rgba(const Palette_Entry& e, std::uint8_t alpha) {
    char text[64];
    std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %.3f)", e.Red, e.Green, e.Blue,
                  alpha / 255.0);
    return text;
}

} // namespace

std::span<const Palette_Entry> Reading_Palette() {
    return Entries;
}

const Palette_Entry& Palette_Of(Palette_Colour colour) {
    return Entries[static_cast<size_t>(colour)];
}

std::string Palette_Hex(const Palette_Entry& entry) {
    char text[8];
    // Each channel fits in two hex digits, so '#', six digits and the terminator fill the eight
    // characters exactly.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", entry.Red, entry.Green, entry.Blue);
    return text;
}

std::string Palette_Css() {
    std::string out = "/* The history's one palette, made by the server from its own table. */\n"
                      ":root {\n";
    for (const Palette_Entry& e : Entries)
        out += "  --colour-" + std::string(e.Key) + ": " + Palette_Hex(e) + ";\n";
    out += "  --shade-band: " + Rgba(Palette_Of(Palette_Colour::Band), Band_Shade_Alpha) + ";\n";
    // The shading properties take the side's key, giving --shade-low and --shade-high.
    for (auto side : {Palette_Colour::Low_Side, Palette_Colour::High_Side})
        out += "  --shade-" + std::string(Palette_Of(side).Key) + ": " +
               Rgba(Palette_Of(side), Side_Shade_Alpha) + ";\n";
    out += "}\n";
    return out;
}

} // namespace tazel
