/*
 * Pins both exchange files byte for byte, and shows how the monitor's line splitting sees a
 * fetched web file.
 */
#include "exchange_files.h"
#include "testing/temp_dir.h"
#include "text_lines.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Exchange_Files, UrlFileIsTheBoxTextAndCrLf) {
    testing::Temp_Dir dir;
    std::string long_url = "http://h/" + std::string(5000, 'p');
    // Covers an empty URL and a 5000-character one; each is written and then read back.
    for (std::string url : {std::string("http://h/p"), std::string(), long_url}) {
        Write_Url_File(dir.Path(), url);
        EXPECT_EQ(dir.Read("Tazel_Morvish_URL.txt"), url + "\r\n");
        EXPECT_EQ(Read_Url_File(dir.Path()), url);
    }
}

TEST(Exchange_Files, ReadUrlFileTakesLineOneOnly) {
    testing::Temp_Dir dir;
    // A lone CR ends line one, so the second URL is never read.
    dir.Write("Tazel_Morvish_URL.txt", "http://a/\rhttp://b/\r\n");
    EXPECT_EQ(Read_Url_File(dir.Path()), "http://a/");
    dir.Write("Tazel_Morvish_URL.txt", "");
    EXPECT_EQ(Read_Url_File(dir.Path()), "");
    std::filesystem::remove(dir / "Tazel_Morvish_URL.txt");
    // A missing URL file makes the read throw rather than return empty.
    EXPECT_THROW(Read_Url_File(dir.Path()), std::system_error);
}

TEST(Exchange_Files, WebFileStatesByteForByte) {
    testing::Temp_Dir dir;
    Erase_Web_File(dir.Path());
    EXPECT_EQ(dir.Read("Tazel_Morvish_2.txt"), "ERASED\r\n");

    Write_Fetched_Web_File(dir.Path(), "http://h/p", "<a href=\"x\">\r\nline\r\n");
    EXPECT_EQ(dir.Read("Tazel_Morvish_2.txt"),
              "\"http://h/p\"\r\n\"<a href=\"x\">\r\nline\r\n\"\r\n\"http://h/p\"\r\n");

    // An empty page still leaves a pair of quotes on its own line.
    Write_Fetched_Web_File(dir.Path(), "u", "");
    EXPECT_EQ(dir.Read("Tazel_Morvish_2.txt"), "\"u\"\r\n\"\"\r\n\"u\"\r\n");
}

TEST(Exchange_Files, MonitorSeesPageLinesPlusTheUrlEntries) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> entries;
    } cases[] = {
        {"page ending with a line end", "a\r\nb\r\n", {"\"u\"", "\"a", "b", "\"", "\"u\""}},
        {"page without final line end", "a\r\nb", {"\"u\"", "\"a", "b\"", "\"u\""}},
        {"LF-only page is one line", "a\nb\nc\n", {"\"u\"", "\"a\nb\nc\n\"", "\"u\""}},
        {"empty page", "", {"\"u\"", "\"\"", "\"u\""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split_Lines(Fetched_Web_File_Bytes("u", c.page)), c.entries) << c.name;
}

} // namespace
} // namespace tazel
