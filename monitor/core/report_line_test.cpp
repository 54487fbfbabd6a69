/*
 * Tests the JOURNAL_STREAM match against device 8 and inode 1234.
 */
#include "report_line.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Journal_Stream_Names, Matches_Only_This_Device_And_Inode) {
    struct Case {
        const char* value;
        bool names;
    } cases[] = {
        {"8:1234", true},   {"8:1235", false},   {"9:1234", false}, {"8:1234x", false},
        {":1234", false},   {"8:", false},       {"81234", false},  {"", false},
        {"-8:1234", false}, {"8:1234:5", false},
    };
    // Each rejected case leaves out a digit, adds a character, or changes a number, and the
    // failing value is printed.
    for (const auto& c : cases)
        EXPECT_EQ(Journal_Stream_Names(c.value, 8, 1234), c.names) << c.value;
}

} // namespace
} // namespace tazel
