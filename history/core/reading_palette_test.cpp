/*
 * Checks that no two entries share a key or a hex colour, and that the web styles hold every
 * entry's property and the shadings in exactly the text the pages read.
 */
#include "reading_palette.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace tazel {
namespace {

TEST(Reading_Palette, EveryColourItsOwnKeyAndItsOwnLook) {
    std::set<std::string_view> keys;
    std::set<std::string> looks;
    for (const Palette_Entry& e : Reading_Palette()) {
        EXPECT_TRUE(keys.insert(e.Key).second) << e.Key;
        EXPECT_TRUE(looks.insert(Palette_Hex(e)).second) << e.Key << " " << Palette_Hex(e);
    }
}

TEST(Reading_Palette, TheWebStylesCarryEveryColourAndTheShadings) {
    const std::string css = Palette_Css();
    for (const Palette_Entry& e : Reading_Palette())
        EXPECT_NE(css.find("--colour-" + std::string(e.Key) + ": " + Palette_Hex(e) + ";"),
                  std::string::npos)
            << e.Key;
    const Palette_Entry& low = Palette_Of(Palette_Colour::Low_Side);
    EXPECT_EQ(Palette_Hex(low), "#1f5fbf");
    // 31, 95 and 191 are 1f, 5f and bf in hex, and 70 / 255 rounds to 0.275.
    EXPECT_NE(css.find("--shade-low: rgba(31, 95, 191, 0.275);"), std::string::npos) << css;
    // 40 / 255 is 0.1568..., which is written as 0.157.
    EXPECT_NE(css.find("--shade-band: rgba(0, 170, 0, 0.157);"), std::string::npos) << css;
}

} // namespace
} // namespace tazel
