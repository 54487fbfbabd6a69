/*
 * Checks User_Data_Dir against a table of variable pairs, covering unset, empty and relative
 * values on either side.
 */
#include "data_dir.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(User_Data_Dir, Follows_The_Base_Directory_Rules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected; // null: none
    } cases[] = {
        {"/data", "/home/u", "/data/tazel-morvish"},
        {nullptr, "/home/u", "/home/u/.local/share/tazel-morvish"},
        {"", "/home/u", "/home/u/.local/share/tazel-morvish"},
        // A relative XDG_DATA_HOME would land in whatever directory the program starts in.
        {"data", "/home/u", "/home/u/.local/share/tazel-morvish"},
        {nullptr, nullptr, nullptr},
        {nullptr, "relative", nullptr},
        {"/data", nullptr, "/data/tazel-morvish"},
    };
    for (const auto& c : cases) {
        const auto dir = User_Data_Dir(c.xdg, c.home);
        // Names the failing pair in the test output, printing "(unset)" for a null variable.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        // A null expected entry means the call must return no directory at all.
        if (c.expected)
            EXPECT_EQ(dir, std::filesystem::path(c.expected));
        else
            EXPECT_FALSE(dir);
    }
}

} // namespace
} // namespace tazel
