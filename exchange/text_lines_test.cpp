/*
 * Exercises the line rules and the file helpers, each test in a temporary folder of its own. It
 * checks splitting against a table of byte cases, reading across the read buffer's edge, and whole
 * replacement on success and on failure, where the error names the user's file.
 */
#include "testing/temp_dir.h"
#include "text_lines.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

using Lines = std::vector<std::string>;

// In the CR CR LF row, the first CR ends "a" and the following CR LF ends an empty line.
TEST(Split_Lines, FollowsTheLineRules) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"empty text has no lines", "", {}},
        {"CR LF ends a line", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR ends a line", "a\rb\r", {"a", "b"}},
        {"lone LF stays inside", "a\nb\r\nc", {"a\nb", "c"}},
        {"last line without end counts", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "\r\n\r\r\n", {"", "", ""}},
        {"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
        {"bytes pass unchanged",
         std::string("\xff\x00\x80\"x", 5) + "\r\n",
         {std::string("\xff\x00\x80\"x", 5)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split_Lines(c.bytes), c.lines) << c.name;
}

TEST(Read_Lines, SplitsLikeSplitLinesAcrossBufferBoundaries) {
    testing::Temp_Dir dir;
    // A CR LF that straddles the 64 KiB read buffer must still be one line end.
    std::string bytes(65535, 'x');
    // The 65535 x's put the CR last in the first 64 KiB read and its LF first in the next, giving
    // the lines of x's, "y" and "z\nw".
    bytes += "\r\ny\rz\nw";
    dir.Write("f.txt", bytes);
    Lines lines;
    Read_Lines(dir / "f.txt", lines);
    EXPECT_EQ(lines, Split_Lines(bytes));
    EXPECT_EQ(lines.size(), 3u);
}

TEST(Read_Lines, MissingFileThrowsAndAddsNothing) {
    testing::Temp_Dir dir;
    Lines lines{"kept"};
    // Opening fails before any chunk arrives, so the vector keeps its one earlier line.
    EXPECT_THROW(Read_Lines(dir / "none.txt", lines), std::system_error);
    EXPECT_EQ(lines, Lines{"kept"});
}

TEST(Replace_File, WritesWholeAndLeavesNoTemporaryBehind) {
    testing::Temp_Dir dir;
    dir.Write("f.txt", "old contents that are longer");
    Replace_File(dir / "f.txt", "new\r\n");
    EXPECT_EQ(dir.Read("f.txt"), "new\r\n");
    Replace_File(dir / "g.txt", "durable\r\n", true);
    EXPECT_EQ(dir.Read("g.txt"), "durable\r\n");
    // Two entries mean both targets exist and no hidden temporary file stayed behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(Replace_File, FailureLeavesTheOldFile) {
    testing::Temp_Dir dir;
    dir.Write("f.txt", "old\r\n");
    // A folder standing where the file should go makes the rename fail.
    std::filesystem::create_directory(dir / "d");
    // lstat finds a folder, so no exchange is tried and the plain rename fails.
    EXPECT_THROW(Replace_File(dir / "d", "x"), std::system_error);
    EXPECT_EQ(dir.Read("f.txt"), "old\r\n");
    // Named by the file being replaced: the temporary name means nothing to a user.
    try {
        // Opening the temporary file fails, since its folder is missing, yet the message names
        // f.txt.
        Replace_File(dir / "missing-folder" / "f.txt", "x");
        ADD_FAILURE() << "replaced a file in a folder that does not exist";
    } catch (const File_Error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write 'f.txt': No such file or directory");
        EXPECT_EQ(e.Path(), dir / "missing-folder" / "f.txt");
    }
}

TEST(Join_Lines, EndsEveryLineWithCrLf) {
    EXPECT_EQ(Join_Lines({"a", "", "b\nc"}), "a\r\n\r\nb\nc\r\n");
    EXPECT_EQ(Join_Lines({}), "");
}

} // namespace
} // namespace tazel
