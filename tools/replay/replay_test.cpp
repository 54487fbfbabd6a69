/*
 * Runs the built replay tool as a child process and checks what it prints, then checks Render and
 * Tick_Line_Writer directly. The Replay fixture gives each test a scratch current directory for
 * the monitor's files and a second directory for pages and captured output. Its Run puts the
 * program path in front of the arguments, runs it and parses every printed line as JSON. The
 * table-driven cases pin down exit statuses: 0 for a run, 2 for bad usage with no tick run, and 3
 * when a tick stops the program. They also check standard error notices, the quiet summary and how
 * any bytes come out as valid JSON.
 */
#include "pages.h"
#include "replay.h"
#include "replay_run.h"
#include "temp_dir.h"

#include <algorithm>
#include <cstddef>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tazel::replay {
namespace {

using nlohmann::json;

// The record the sample page's reading adds to Windconds_Save_Listbox; the default testing::Page()
// gives the same record, so the list tests expect it for those pages too.
constexpr const char* Sample_Record =
    "2013,004,01,04,14,05,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18";

// Each byte as the character of the same number, in UTF-8: what a byte that is not part of a
// valid UTF-8 sequence reads back as.
std::string Bytes_As_Characters(std::string_view bytes) {
    // Reads each byte as the code point of the same number. Bytes below 0x80 are copied as they
    // are; the others become a two-byte UTF-8 sequence.
    std::string text;
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            text += static_cast<char>(b);
        } else {
            // For b from 0x80 to 0xFF, b >> 6 is 2 or 3, so the lead byte is 0xC2 or 0xC3. For
            // example, 0xE9 gives 0xC3 0xA9 and 0xFF gives 0xC3 0xBF.
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

using testing::Result;

class Replay : public ::testing::Test {
protected:
    testing::Temp_Dir work;  // the tool's current directory, so the monitor's files by default
    testing::Temp_Dir files; // pages and the captured output, kept apart from the monitor's files

    // TAZEL_FIXTURES_DIR comes from the build, so the sample page is found wherever the tests run
    // from.
    const std::string Sample = std::string(TAZEL_FIXTURES_DIR) + "/sample_page.html";

    // Writes the page into `files` and returns its full path, which the tests pass to the tool as
    // an argument or as its input.
    std::string File(const std::string& name, std::string_view bytes) {
        files.Write(name, bytes);
        return (files / name).string();
    }

    // Runs the built tool in `work`, its standard input from the file `input` when given (a
    // path as File gives it), and parses
    // every line it printed.
    Result Run(std::vector<std::string> args, const std::string& input = {}) {
        // The tool's path becomes the first argument, as a program expects.
        args.insert(args.begin(), TAZEL_REPLAY_PROGRAM);
        // An empty `input` passes an empty path, so the standard input is not redirected.
        Result r = testing::Run_Program(args, work.Path(), files.Path(),
                                        input.empty() ? "" : files / input);
        // Status -1 is what Run_Program reports when the child did not exit normally.
        EXPECT_NE(r.status, -1) << "the tool did not run to an exit";
        EXPECT_TRUE(r.all_json) << "not JSON lines, each with its end:\n" << r.out;
        return r;
    }
};

// The same page on two ticks shows one record after each tick, because the second tick reads the
// same minute as the first. Minute_Old holds the minute read from the page's stamp.
TEST_F(Replay, SamplePageTwiceRecordsItsMinuteOnce) {
    Result r = Run({Sample, Sample});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const json& line = r.lines[k];
        EXPECT_EQ(line["tick"], k + 1);
        EXPECT_EQ(line["stopped"], nullptr);
        EXPECT_EQ(line["reason"], nullptr);
        EXPECT_EQ(line["window_width"], 9810);
        EXPECT_EQ(line["boxes"]["SUCCESS_Textbox"],
                  json({{"text", "0"}, {"background", "#00FF00"}}));
        EXPECT_EQ(line["lists"]["Windconds_Save_Listbox"], json::array({Sample_Record}));
    }
    EXPECT_EQ(r.lines[1]["boxes"]["Freq_Textbox"]["text"], "59.998");
    EXPECT_EQ(r.lines[1]["boxes"]["Go_Wind_Textbox"]["visible"], true);
    EXPECT_EQ(r.lines[1]["state"]["Minute_Old"], 5);
    // The tool ran in its current directory with the monitor's default address.
    EXPECT_EQ(work.Read("Tazel_Morvish_URL.txt"), TAZEL_DEFAULT_URL "\r\n");
    EXPECT_EQ(work.Read("Tazel_Morvish_2.txt"), "ERASED\r\n");
}

// ":missing" and ":keep" are passed through to the tool as they are. Each case lists, tick by
// tick, the failed-update count shown, whether the box is red with a reason, and the last tick's
// window width.
TEST_F(Replay, FailedUpdatesCountedAndViewWidth) {
    struct Tick {
        const char* count;
        bool failed;
    };
    struct Case {
        std::vector<std::string> args; // "SAMPLE" stands for the sample page
        std::vector<Tick> ticks;
        json last_width;
    } cases[] = {
        // No web file: the empty list fails, and the load failure counts too.
        {{":missing"}, {{"2", true}}, 9810},
        // The tick leaves "ERASED", one line.
        {{"SAMPLE", ":keep"}, {{"0", false}, {"1", true}}, 9810},
        {{"--count", " 41 ", ":missing", "SAMPLE"}, {{"43", true}, {"43", false}}, 9810},
        {{"--view", "1", ":missing"}, {{"2", true}}, nullptr},
        {{"--view", "2", "SAMPLE"}, {{"0", false}}, nullptr},
    };
    // `name` is built before "SAMPLE" is replaced, so messages show the short word rather than the
    // long path. The args are taken by reference, so the case table itself is rewritten.
    for (auto& c : cases) {
        std::string name;
        for (auto& a : c.args) {
            name += a + " ";
            if (a == "SAMPLE")
                a = Sample;
        }
        Result r = Run(c.args);
        ASSERT_EQ(r.status, 0) << name << r.err;
        ASSERT_EQ(r.lines.size(), c.ticks.size()) << name;
        for (std::size_t k = 0; k < c.ticks.size(); ++k) {
            const std::string at = name + "tick " + std::to_string(k + 1);
            const json& box = r.lines[k]["boxes"]["SUCCESS_Textbox"];
            EXPECT_EQ(box["text"], c.ticks[k].count) << at;
            EXPECT_EQ(box["background"], c.ticks[k].failed ? "#FF0000" : "#00FF00") << at;
            EXPECT_EQ(r.lines[k]["reason"].is_string(), c.ticks[k].failed) << at;
        }
        // With --view 1 or 2, the last line's width is null; without --view it is the full 9810.
        EXPECT_EQ(r.lines.back()["window_width"], c.last_width) << name;
    }
}

// The page's lines end in CR LF, a lone CR and a lone LF. CR LF and the lone CR both start a new
// entry, but the lone LF stays inside "c\nd". When fetched, the entries sit between the quoted URL
// at the start and at the end. The first entry gains an opening quote and the last a closing one.
TEST_F(Replay, FileBecomesTheWebFileAsFetchedOrRaw) {
    const std::string file = File("page", "a\r\nb\rc\nd");
    const std::string url = "http://x/\"q\"";

    Result fetched = Run({"--url", url, file});
    ASSERT_EQ(fetched.status, 0) << fetched.err;
    const std::string quoted_url = "\"" + url + "\"";
    EXPECT_EQ(fetched.lines[0]["lists"]["Tazel_Wind_File_Listbox"],
              json::array({quoted_url, "\"a", "b", "c\nd\"", quoted_url}));
    EXPECT_EQ(fetched.lines[0]["boxes"]["Morvish_URL_Textbox"]["text"], url);

    // --raw keeps only the page's own lines, so the list count box shows 3.
    Result raw = Run({"--raw", file});
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.lines[0]["lists"]["Tazel_Wind_File_Listbox"], json::array({"a", "b", "c\nd"}));
    EXPECT_EQ(raw.lines[0]["boxes"]["Listbox_ListCount_Textbox"]["text"], "3");
}

// A count that is not a number stops the run with status 3 after the first tick. The stop message
// quotes the bad text and is also written to standard error. The failure that led to the count
// still gives its reason.
TEST_F(Replay, CountThatIsNotANumberStopsTheRun) {
    Result r = Run({"--count", "abc", ":missing", Sample});
    EXPECT_EQ(r.status, 3);
    ASSERT_EQ(r.lines.size(), 1u) << "the ticks after a stop must not run";
    const json& stopped = r.lines[0]["stopped"];
    ASSERT_TRUE(stopped.is_string());
    EXPECT_NE(stopped.get<std::string>().find("'abc'"), std::string::npos) << stopped;
    EXPECT_NE(r.err.find(stopped.get<std::string>()), std::string::npos) << r.err;
    // The failure that could not be counted still says what it was.
    ASSERT_TRUE(r.lines[0]["reason"].is_string());
    EXPECT_NE(r.lines[0]["reason"].get<std::string>().find("fewer than 4"), std::string::npos)
        << r.lines[0]["reason"];
}

// Notices about the page go to the standard error once when they start and once when they end,
// and never count as failed updates.
TEST_F(Replay, PageNoticesStartAndEndOnStandardError) {
    using testing::Page;
    // The page at 05 repeated on many ticks is what starts the stood-still notice; the page at 06
    // moves the timestamp on.
    const std::string at_05 = Page();
    const std::string at_06 = Page({.Stamp = "Jan 04 2013 14:06:30 CST"});
    std::string no_wind = Page({.Stamp = "Jan 04 2013 14:06:30 CST"});
    // "Total Wind Output" is 17 characters, and so is its reordering. The page keeps its length
    // but no longer has the label, so that reading is taken as 0.
    no_wind.replace(no_wind.find("Total Wind Output"), 17, "Wind Output Total");
    struct Case {
        const char* name;
        std::vector<std::string> pages; // ":keep" leaves the erased web file: a failed update
        std::vector<std::string> lines; // what the standard error says, in order
    } cases[] = {
        {"a timestamp that stands still for 5 minutes of processed updates",
         {at_05, at_05, at_05, at_05, at_05, at_05, at_05, at_05, at_05, at_05, at_05, at_06},
         {"tick 11: notice: the page's timestamp has stood at Jan 04 2013 14:05:30 CST for 5 "
          "minutes of processed updates",
          "tick 12: notice ended: the page's timestamp moves again (Jan 04 2013 14:06:30 CST)"}},
        {"failed updates in between do not count",
         {at_05, at_05, at_05, at_05, at_05, ":keep", at_05, at_05, at_05, at_05, at_05},
         {}},
        {"a label the page lacks",
         {at_05, no_wind, no_wind, at_06},
         {"tick 2: notice: not found on the page, so read as 0: Total Wind Output (the page's "
          "layout may have changed)",
          "tick 4: notice ended: the page gives all ten readings again"}},
        {"readings no grid gives",
         {Page({.Freq = "70"}), Page({.Stamp = "Jan 04 2013 14:05:45 CST", .Load = "0"}), at_06},
         {"tick 1: notice: a reading no grid gives: a frequency of 70 Hz, outside 55-65 Hz",
          "tick 2: notice: a reading no grid gives: a demand of 0 MW",
          "tick 3: notice ended: the readings are plausible again"}},
    };
    // Each case gets its own work directory, so no case sees the monitor's files left by another.
    for (const auto& c : cases) {
        testing::Temp_Dir dir;
        std::vector<std::string> args{"--workdir", dir.Path().string()};
        // Arguments starting with ":" go to the tool as they are; every other page is written to
        // its own file, page0, page1 and so on.
        for (size_t i = 0; i < c.pages.size(); ++i)
            args.push_back(c.pages[i].starts_with(":")
                               ? c.pages[i]
                               : File("page" + std::to_string(i), c.pages[i]));
        Result r = Run(args);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        std::vector<std::string> lines;
        // Splits standard error at each LF. Text after the last LF has no line end, so it is not
        // collected.
        for (size_t begin = 0, end; (end = r.err.find('\n', begin)) != std::string::npos;
             begin = end + 1)
            lines.push_back(r.err.substr(begin, end - begin));
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name << ":\n" << r.err;
        for (size_t k = 0; k < lines.size(); ++k)
            EXPECT_EQ(lines[k].find("Tazel_Morvish_Replay: " + c.lines[k]), 0u)
                << c.name << ": " << lines[k];
        // Only ":keep" ticks fail, so the final count must equal how many there are, whatever
        // notices came up.
        const auto failed = std::count(c.pages.begin(), c.pages.end(), ":keep");
        EXPECT_EQ(r.lines.back()["boxes"]["SUCCESS_Textbox"]["text"], std::to_string(failed))
            << c.name << ": notices count no failed update";
    }
}

// Each bad command line must exit with 2 and print nothing to standard output, only the usage on
// standard error. The work directory must still be empty afterwards, which shows no tick ran and
// no monitor file was written.
TEST_F(Replay, BadUsageRunsNoTick) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--raw"},
        {"--view", "3", Sample},
        {"--view", Sample},
        {"--count"},
        {"--frob", Sample},
        {(files / "no such page").string()},
        {files.Path().string()},
        {"--workdir", (work / "no such dir").string(), Sample},
    };
    for (const auto& args : cases) {
        std::string name;
        for (const auto& a : args)
            name += a + " ";
        Result r = Run(args);
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_NE(r.err.find("usage: Tazel_Morvish_Replay"), std::string::npos) << name;
        EXPECT_TRUE(std::filesystem::is_empty(work.Path())) << name;
    }
}

// A list of pages runs as the same names on the command line would: blank lines skipped, a name
// taken whole with its blanks, a CR before the line end dropped, after any FILE given.
TEST_F(Replay, FilesFromAListOneNameALine) {
    // The name with two blanks inside checks that a listed name is taken whole. The list starts
    // with a blank line, ends one name with CR LF and has two blank lines in between.
    const std::string at_05 = File("page at  05.html", testing::Page());
    const std::string at_06 = File("06", testing::Page({.Stamp = "Jan 04 2013 14:06:30 CST"}));
    const std::string list = File("list", "\n" + at_05 + "\r\n\n\n" + at_06);
    const std::string record_06 =
        "2013,004,01,04,14,06,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        json records;
    } cases[] = {
        {"a list file", {"--files-from", list}, "", json::array({Sample_Record, record_06})},
        {"the standard input",
         {"--files-from", "-"},
         list,
         json::array({Sample_Record, record_06})},
        {"after the command line's",
         {"--files-from", list, at_06},
         "",
         json::array({record_06, Sample_Record, record_06})},
    };
    for (const auto& c : cases) {
        testing::Temp_Dir dir;
        // A fresh work directory per case keeps records from adding up across cases.
        std::vector<std::string> args = {"--workdir", dir.Path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Run(args, c.input);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        ASSERT_EQ(r.lines.size(), c.records.size()) << c.name;
        EXPECT_EQ(r.lines.back()["lists"]["Windconds_Save_Listbox"], c.records) << c.name;
    }
}

// A list that cannot be read, or that names a page that cannot be, is found before any tick
// runs, and the message names it and its line.
TEST_F(Replay, BadListRunsNoTick) {
    const std::string page = File("page", testing::Page());
    const std::string missing = (files / "no such page").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"no list", {"--files-from", (files / "no list").string()}, "cannot read '"},
        {"a folder for a list", {"--files-from", files.Path().string()}, "is a directory"},
        {"a missing page on line 3",
         {"--files-from", File("l1", page + "\n\n" + missing + "\n" + page)},
         "the list '" + (files / "l1").string() + "', line 3: cannot read '" + missing +
             "': No such file or directory"},
        {"a folder for a page",
         {"--files-from", File("l2", files.Path().string())},
         "line 1: '" + files.Path().string() + "' is a directory"},
        {"a NUL byte", {"--files-from", File("l3", std::string("a\0b\n", 4))}, "NUL"},
        {"only blank lines", {"--files-from", File("l4", "\n\r\n")}, "names none"},
        {"quiet and changes", {"--quiet", "--changes", page}, "not both"},
    };
    for (const auto& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(work.Path())) << c.name;
    }
}

// The quiet summary counts what the lines would have shown, and is printed after a stop too.
TEST_F(Replay, QuietPrintsOneSummary) {
    // This page is dated the next day, so a run from the sample page to it crosses midnight. That
    // gives days 2 and dated_logs 1.
    const std::string at_06 = File("06", testing::Page({.Stamp = "Jan 05 2013 00:06:30 CST"}));
    const std::string erased = "the last fetch brought no page: the web file holds \"ERASED\"";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        json summary;
    } cases[] = {
        {"a run across midnight",
         {Sample, ":keep", Sample, at_06, ":keep"},
         0,
         {{"ticks", 5},
          {"processed", 3},
          {"failed", 2},
          {"reasons", {{erased, 2}}},
          {"stopped", nullptr},
          {"records", 2},
          {"days", 2},
          {"dated_logs", 1},
          {"excursion_files", 0},
          {"first_page_time", "Jan 04 2013 14:05:30 CST"},
          {"last_page_time", "Jan 05 2013 00:06:30 CST"}}},
        {"a stop",
         {"--count", "x", Sample, ":keep", Sample},
         3,
         {{"ticks", 2},
          {"processed", 1},
          {"failed", 1},
          {"reasons", {{erased, 1}}},
          {"stopped", "type mismatch: the failed-update count 'x' is not a whole number"},
          {"records", 1},
          {"days", 1},
          {"dated_logs", 0},
          {"excursion_files", 0},
          {"first_page_time", "Jan 04 2013 14:05:30 CST"},
          {"last_page_time", "Jan 04 2013 14:05:30 CST"}}},
    };
    for (const auto& c : cases) {
        testing::Temp_Dir dir;
        std::vector<std::string> args = {"--quiet", "--workdir", dir.Path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Run(args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        ASSERT_EQ(r.lines.size(), 1u) << c.name << ": " << r.out;
        EXPECT_EQ(r.lines[0], c.summary) << c.name;
    }
}

TEST_F(Replay, AnyBytesGiveValidJson) {
    std::string every_byte;
    // Every byte except CR goes on the first line, LF included, which stays inside the entry.
    for (int b = 0; b < 256; ++b)
        if (b != '\r') // the line splitter's own byte
            every_byte += static_cast<char>(b);
    // The 12 bytes are x, 0x80, 0xFF, y, NUL, the two bytes of "é", a truncated 3-byte sequence,
    // and a 3-byte surrogate.
    const std::string mixed("x\x80\xFFy\0\xC3\xA9\xE2\x82\xED\xA0\x80", 12);
    const std::string file = File("bytes", every_byte + "\r\n" + mixed);

    // Nothing of 0x80 to 0xFF in ascending order makes a UTF-8 sequence, nor do the truncated
    // sequence and the surrogate at the end of `mixed`; the two bytes of "é" do.
    const std::string every_read = Bytes_As_Characters(every_byte);
    const std::string mixed_read =
        "x\u0080\u00FFy" + std::string(1, '\0') + "é\u00E2\u0082\u00ED\u00A0\u0080";
    const std::string url = "\"" TAZEL_DEFAULT_URL "\"";
    struct Case {
        const char* mode;
        json entries;
    } cases[] = {
        {"--raw", json::array({every_read, mixed_read})},
        {"--", json::array({url, "\"" + every_read, mixed_read + "\"", url})},
    };
    for (const auto& c : cases) {
        Result r = Run({c.mode, file, ":keep"});
        ASSERT_EQ(r.status, 0) << c.mode << r.err;
        ASSERT_EQ(r.lines.size(), 2u) << c.mode;
        EXPECT_EQ(r.lines[0]["lists"]["Tazel_Wind_File_Listbox"], c.entries) << c.mode;
        EXPECT_NE(r.out.find(R"(x\u0080\u00ffy\u0000\u00e9\u00e2\u0082)"), std::string::npos)
            << c.mode << ": the bytes are written as escapes";
    }
}

// Counts an aggregate's fields: how many initialisers it takes.
struct Any_Field {
    // Declared only: it is used just inside a requires-expression, which is never evaluated, so a
    // conversion to any reference lets one Any_Field fill any field.
    template <class T> operator T&() const;
};
// Adds one Any_Field at a time while T can still be brace-initialised with them, and returns the
// last count that worked. For an aggregate of three fields, T{a, a, a} compiles and T{a, a, a, a}
// does not, so the result is 3.
template <class T, class... Fields> consteval std::size_t Field_Count() {
    if constexpr (requires { T{Fields{}..., Any_Field{}}; })
        return Field_Count<T, Fields..., Any_Field>();
    else
        return sizeof...(Fields);
}

TEST(Render, StateColoursAndSingles) {
    // The monitor is built with "." and a callback that does nothing; this test only sets fields
    // and renders them.
    Monitor m(".", [] {});
    m.State.Max_Daily_Freq = 59.998f;
    m.State.Min_Daily_Wind_Percent = 0.1f;
    m.State.Max_Daily_Wind_Percent = 1e-10f;
    m.Form.MaxMin_Daily_Freq_Textbox.Back_Colour = Light_Red;
    m.Form.MaxMin_Daily_Wind_Percent_Textbox.Back_Colour = 0x00123456;
    m.Form.Failure_Reason = "why";
    const auto line = Render(m, 7, std::nullopt);

    // Every Monitor_State field must appear under "state", so adding a field without rendering it
    // fails here.
    EXPECT_EQ(line["state"].size(), Field_Count<Monitor_State>())
        << "a Monitor_State field is missing from the state";
    const std::string text = Json_Line(line);
    // Floats print with nine significant digits, which is enough to read back the same float:
    // 59.998f comes out as 59.9980011.
    EXPECT_NE(text.find(R"("Max_Daily_Freq":59.9980011,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("Min_Daily_Wind_Percent":0.100000001,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("Max_Daily_Wind_Percent":1.00000001e-10,)"), std::string::npos) << text;
    EXPECT_EQ(line["boxes"]["MaxMin_Daily_Freq_Textbox"]["background"], "#FF8080");
    // The colour's low byte is red: 0x00123456 renders as #563412, with the bytes reversed.
    EXPECT_EQ(line["boxes"]["MaxMin_Daily_Wind_Percent_Textbox"]["background"], "#563412");
    // A box whose colour was never set reports "window".
    EXPECT_EQ(line["boxes"]["Load_Textbox"]["background"], "window");
    EXPECT_EQ(line["reason"], "why");
    EXPECT_EQ(line["window_width"], nullptr);
    EXPECT_EQ(line["tick"], 7);
}

// The tick lines are written straight as text, not through the document Render builds: every
// kind of text and number prints as the document would print it.
TEST(Render, TickLinesPrintAsTheDocument) {
    // Bytes 1 to 255 here; the NUL byte is covered by the fourth text.
    std::string every_byte;
    for (int b = 1; b < 256; ++b)
        every_byte += static_cast<char>(b);
    const std::string odd_texts[] = {
        "",
        "plain",
        every_byte,
        "quote \" backslash \\ slash / tab \t line\r\n nul " + std::string(1, '\0') + " del \x7F",
        "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", // 2, 3, 4 bytes, U+10FFFF
        "\xE9 \xED\xA0\x80 \xC0\xAF \xF0\x9F\x98",                 // no UTF-8
    };
    // Zero of both signs, the smallest denormal, the largest finite float, 2^24, NaN and negative
    // infinity: each must print the way the document prints it.
    const float odd_singles[] = {0.0f,
                                 -0.0f,
                                 59.998f,
                                 -0.711f,
                                 1e-45f,
                                 3.4028235e38f,
                                 16777216.0f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::infinity()};
    // Six texts times nine floats give 54 ticks. The tick number alternates the window width and
    // Freq_List_Changed. It shows Go_Wind on every third tick and a stop message on every fourth.
    int tick = 0;
    for (const auto& text : odd_texts) {
        for (float single : odd_singles) {
            Monitor m(".", [] {});
            m.Form.Freq_Textbox.Text = text;
            m.Form.Freq_Textbox.Back_Colour = Light_Red;
            m.Form.Failure_Reason = text;
            m.Form.Window_Width = tick % 2 ? std::optional<int>(Full_Width) : std::nullopt;
            m.Form.Go_Wind_Visible = tick % 3 == 0;
            m.Form.Freq_Listbox.Add_Item(text);
            m.Form.Freq_Listbox.Add_Item("59.940");
            m.State.Max_Daily_Freq = single;
            m.State.Min_Daily_Wind_Percent = -single;
            m.State.Max_Wind_Tag = text;
            m.State.Freq_List_Changed = tick % 2 == 0;
            // The smallest 32-bit and 16-bit values, whose negation would overflow.
            m.State.Min_Daily_Load = -2147483647 - 1;
            m.State.IDOM_old = -32768;
            const std::optional<std::string> stopped =
                tick % 4 == 1 ? std::optional<std::string>(text) : std::nullopt;
            ++tick;
            // A fresh Whole writer has no earlier lists to compare with, so its line must equal
            // Json_Line(Render(...)) plus LF, byte for byte.
            Tick_Line_Writer writer(Tick_Lines::Whole);
            std::string line;
            writer.Append(line, m, tick, stopped);
            ASSERT_EQ(line, Json_Line(Render(m, tick, stopped)) + "\n")
                << "text " << json(Json_Text(text)) << ", single " << single;
        }
    }
}

} // namespace
} // namespace tazel::replay
