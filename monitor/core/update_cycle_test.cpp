/*
 * Tests of the update cycle, driven through Cycle_Fixture. Each test sets up a web file or the
 * form's boxes, runs one tick with Tick or Timer1_Timer, and checks the work directory's files,
 * the form and the outcome. Table cases get a fresh Temp_Dir and Monitor each, so every case
 * starts with no running log and runs its own restart merge. The tests also pin the order inside a
 * tick: merge before load, and erase before the fetcher starts.
 */
#include "cycle_fixture.h"
#include "run_time_error.h"

#include <fstream>

namespace tazel {
namespace {

using testing::Cycle_Fixture;
using testing::Page;

// The record the sample page yields. It follows a "RESTART" line in the log because the first tick
// merges before it reads the page.
constexpr const char* Sample_Record =
    "2013,004,01,04,14,05,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18";

class Update_Cycle : public Cycle_Fixture {};

TEST_F(Update_Cycle, SamplePageGivesItsRecord) {
    std::ifstream in(std::string(TAZEL_FIXTURES_DIR) + "/sample_page.html", std::ios::binary);
    std::string sample{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Page() is checked byte for byte against the fixture file, so the many tests that build pages
    // with it test the same page as this one.
    ASSERT_EQ(sample, Page()) << "the page builder drifted from the sample page";

    Tick(sample);
    EXPECT_TRUE(Green());
    EXPECT_EQ(Failed_Count(), "0");
    EXPECT_EQ(Running_Log(), std::string("RESTART\r\n") + Sample_Record + "\r\n");
    EXPECT_EQ(m.Form.Day_Time_Textbox.Text, "2013-01-04, 14:05, DOY=004");
    EXPECT_EQ(m.Form.DC_Textbox.Text, "18");
    EXPECT_EQ(m.Form.Percent_Textbox.Text, "21.9%");
    EXPECT_EQ(m.Form.Load_Textbox.Text, "45123");
    EXPECT_EQ(m.Form.Freq_Textbox.Text, "59.998");
    EXPECT_TRUE(m.Form.Go_Wind_Visible);
    EXPECT_TRUE(m.Form.Freq_Listbox.Items.empty());
    EXPECT_EQ(m.Form.Windconds_Save_Listbox.Items, std::vector<std::string>{Sample_Record});
    EXPECT_EQ(m.Form.Windconds_Save_Listbox.List_Index, 0);
}

TEST_F(Update_Cycle, EveryTickWritesTheUrlFileErasesTheWebFileAndStartsTheFetcher) {
    // The empty URL is written too, so the URL file then holds only the line end.
    for (std::string url : {"http://a/first", "", "http://b/second"}) {
        m.Form.Morvish_URL_Textbox.Text = url;
        Tick(Page());
        EXPECT_EQ(dir.Read("Tazel_Morvish_URL.txt"), url + "\r\n");
        // Whatever the page, the web file is left holding only the erased marker once it has been
        // read.
        EXPECT_EQ(dir.Read("Tazel_Morvish_2.txt"), "ERASED\r\n");
    }
    EXPECT_EQ(fetcher_starts, 3);
}

TEST_F(Update_Cycle, RestartMergeKeepsEveryOldLine) {
    struct Case {
        const char* name;
        const char* old_log; // nullptr: no running log
        const char* merged;
    } cases[] = {
        {"no running log", nullptr, "RESTART\r\n"},
        {"empty running log", "", "RESTART\r\n"},
        {"N old lines", "a\r\nb\r\n", "a\r\nb\r\nRESTART\r\n"},
        {"odd line ends normalised", "a\rb\nc\r\nd", "a\r\nb\nc\r\nd\r\nRESTART\r\n"},
    };
    // Each case needs its own monitor: the merge runs only while Restart_Done is 0, which is the
    // first tick a monitor runs.
    for (const auto& c : cases) {
        testing::Temp_Dir d;
        if (c.old_log)
            d.Write("Tazel_System_Conditions_Output.txt", c.old_log);
        // The fetcher starter does nothing here, so no page ever arrives.
        Monitor monitor(d.Path(), [] {});
        Timer1_Timer(monitor); // no web file: a failed update, but the merge runs first
        EXPECT_EQ(d.Read("Tazel_System_Conditions_Output.txt"), c.merged) << c.name;
        // The merge file is written before the log and left in place, with the same content.
        EXPECT_EQ(d.Read("Tazel_System_Conditions_Output_Temp.txt"), c.merged) << c.name;
        EXPECT_TRUE(monitor.Log.Is_Open()) << c.name;
    }
}

TEST_F(Update_Cycle, TwoStartsInADayGiveTwoRestartLines) {
    Tick(Page());
    {
        // A second monitor on the same directory starts with Restart_Done at 0, so its first tick
        // merges again and appends a second "RESTART". The scope ends it before the log is read.
        Monitor second(dir.Path(), [] {});
        Write_Fetched_Web_File(dir.Path(), Url, Page({.Stamp = "Jan 04 2013 14:06:30 CST"}));
        Timer1_Timer(second);
    }
    std::string log = Running_Log();
    EXPECT_EQ(log.substr(0, 9), "RESTART\r\n");
    // The second "RESTART" comes right before the 14:06 record, after the first monitor's lines.
    EXPECT_NE(log.find("\r\nRESTART\r\n2013,004,01,04,14,06"), std::string::npos) << log;
}

TEST_F(Update_Cycle, RunningLogThatExistsButCannotBeReadStopsRatherThanBeingReplaced) {
    // Only a missing log is merged as empty; anything else would lose what it holds.
    std::filesystem::create_directory(dir / "Tazel_System_Conditions_Output.txt");
    dir.Write("Tazel_System_Conditions_Output.txt/kept", "x");
    EXPECT_THROW(Tick_As_Is(), Run_Time_Error);
    EXPECT_TRUE(dir.Exists("Tazel_System_Conditions_Output.txt/kept"));
}

// In the "no web file" case the count reaches 2. Read_Web_File first processes the empty list,
// which fails with 0 lines, then counts the load failure as a second failed update.
TEST_F(Update_Cycle, FailedUpdatesAreCountedAsTheirCauseSays) {
    struct Case {
        const char* name;
        std::function<void(const testing::Temp_Dir&)> web_file;
        const char* count;
        const char* line_count;
        const char* reason;          // what the reason must say, in the user's terms
        Failure_Class failure;       // the class it is counted under in the metrics
        const char* fetch_said = ""; // what the last fetcher reported
    } cases[] = {
        {"erased", [](auto& d) { d.Write("Tazel_Morvish_2.txt", "ERASED\r\n"); }, "1", "1",
         "the last fetch brought no page", Failure_Class::Fetch_Failed},
        {"one other line", [](auto& d) { d.Write("Tazel_Morvish_2.txt", "ERASE\r\n"); }, "1", "1",
         "the web file holds 1 line, fewer than 4", Failure_Class::Page_Unreadable},
        {"empty page", [](auto& d) { Write_Fetched_Web_File(d.Path(), "u", ""); }, "1", "3",
         "the web file holds 3 lines, fewer than 4", Failure_Class::Page_Unreadable},
        {"no web file", [](auto&) {}, "2", "0",
         "cannot open 'Tazel_Morvish_2.txt' (the web file): No such file or directory (no fetch "
         "has finished in this directory yet)",
         Failure_Class::No_Page},
        {"no Last Updated",
         [](auto& d) {
             std::string page = Page();
             // "Last Updated" is 12 characters; with one letter's case changed, no line carries
             // the timestamp, so the update counts under Labels_Missing.
             page.replace(page.find("Last Updated"), 12, "Last updated");
             Write_Fetched_Web_File(d.Path(), "u", page);
         },
         "1", "37", "no line holds \"Last Updated\"", Failure_Class::Labels_Missing},
        {"reading that does not fit",
         [](auto& d) { Write_Fetched_Web_File(d.Path(), "u", Page({.DC_E = "99999"})); }, "1", "37",
         "DC_E", Failure_Class::Page_Unreadable},
        // What the fetcher said joins the reason, whatever the web file's state.
        {"erased, the fetcher said why",
         [](auto& d) { d.Write("Tazel_Morvish_2.txt", "ERASED\r\n"); }, "1", "1",
         "the last fetch brought no page (the web file holds \"ERASED\"): connection refused by "
         "127.0.0.1:1 (nothing listens there)",
         Failure_Class::Fetch_Failed, "connection refused by 127.0.0.1:1 (nothing listens there)"},
        {"empty page, the fetcher said why",
         [](auto& d) { Write_Fetched_Web_File(d.Path(), "u", ""); }, "1", "3",
         "the web file holds 3 lines, fewer than 4 (the last fetch: HTTP 404 Not Found from u)",
         Failure_Class::Page_Unreadable, "HTTP 404 Not Found from u"},
        {"an error page, the fetcher said why",
         [](auto& d) { Write_Fetched_Web_File(d.Path(), "u", "<h1>\r\nbusy\r\n</h1>\r\n"); }, "1",
         "6",
         "no line holds \"Last Updated\" (the last fetch: HTTP 503 Service Unavailable from u)",
         Failure_Class::Labels_Missing, "HTTP 503 Service Unavailable from u"},
        {"LF-only page is one line",
         [](auto& d) { Write_Fetched_Web_File(d.Path(), "u", "a\nb\nc\nd\n"); }, "1", "3",
         "holds 3 lines", Failure_Class::Page_Unreadable},
    };
    for (const auto& c : cases) {
        testing::Temp_Dir d;
        c.web_file(d);
        Monitor monitor(d.Path(), [] {});
        // An empty report adds nothing to the reason, because Fetch_Report returns the empty
        // string and the reasons append only a non-empty one.
        monitor.Last_Fetch_Report = [&c] { return std::string(c.fetch_said); };
        const Tick_Outcome tick = Timer1_Timer(monitor);
        EXPECT_EQ(tick.Failure, c.failure) << c.name;
        EXPECT_EQ(monitor.Form.SUCCESS_Textbox.Text, c.count) << c.name;
        EXPECT_EQ(monitor.Form.SUCCESS_Textbox.Back_Colour, Red) << c.name;
        EXPECT_EQ(monitor.Form.Listbox_ListCount_Textbox.Text, c.line_count) << c.name;
        // The reason is matched as a substring, so only its key words are pinned.
        EXPECT_NE(monitor.Form.Failure_Reason.find(c.reason), std::string::npos)
            << c.name << ": " << monitor.Form.Failure_Reason;
    }
}

TEST_F(Update_Cycle, ReadingsFoundAreShownEvenWhenTheTimestampIsMissing) {
    std::string page = Page({.Freq = "59.5"});
    // The scan runs before the timestamp check, so readings already found stay on the form even
    // though the update counts as failed.
    page.replace(page.find("Last Updated"), 12, "LAST UPDATED");
    Tick(page);
    EXPECT_EQ(Failed_Count(), "1");
    EXPECT_EQ(m.Form.Freq_Textbox.Text, "59.5");
}

TEST_F(Update_Cycle, CountContinuesFromWhatTheUserTyped) {
    // A processed update never reads or rewrites the count, so 42 stands after it.
    m.Form.SUCCESS_Textbox.Text = "41";
    Tick("");
    EXPECT_EQ(Failed_Count(), "42");
    Tick(Page());
    EXPECT_EQ(Failed_Count(), "42");
    EXPECT_TRUE(Green());
}

TEST_F(Update_Cycle, CountThatCannotBeCountedStopsTheProgram) {
    // "abc" and "4.5" fail the digit check, and "" leaves nothing to read. "2147483647" passes the
    // check but cannot be raised by one within 32 bits.
    for (std::string text : {"abc", "4.5", "", "2147483647"}) {
        m.Form.SUCCESS_Textbox.Text = text;
        EXPECT_THROW(Tick(""), Run_Time_Error) << text;
    }
    m.Form.SUCCESS_Textbox.Text = "7";
    Tick(Page({.Stamp = "Jan 04 2013 14:09:30 CST"}));
    EXPECT_EQ(Failed_Count(), "7") << "a processed update reads no count";
}

TEST_F(Update_Cycle, NarrowViewIsRestoredOnlyWhenOptionZeroIsSelected) {
    // The width is set before the line count is checked, so even an update that fails at once
    // narrows the window when View_Option is 0.
    Tick("");
    EXPECT_EQ(m.Form.Window_Width, Narrow_Width) << "failed updates narrow it too";
    m.Form.Window_Width.reset();
    m.Form.View_Option = 2;
    Tick(Page());
    EXPECT_FALSE(m.Form.Window_Width.has_value());
}

TEST_F(Update_Cycle, MissingFetcherStopsAfterMergeLoadAndErase) {
    // The fetcher is started last in a tick, so its failure comes after the merge, the record and
    // the erase, as the checks below show.
    Monitor monitor(dir.Path(), [] {
        throw Run_Time_Error(Failure_Kind::File_Error, "cannot start Tazel_Morvish_2");
    });
    Write_Fetched_Web_File(dir.Path(), Url, Page());
    EXPECT_THROW(Timer1_Timer(monitor), Run_Time_Error);
    EXPECT_EQ(dir.Read("Tazel_Morvish_2.txt"), "ERASED\r\n");
    EXPECT_EQ(Running_Log(), std::string("RESTART\r\n") + Sample_Record + "\r\n");
}

TEST_F(Update_Cycle, UrlFileThatCannotBeWrittenStopsTheProgram) {
    // A directory at the URL file's path makes the first step of the tick, writing the URL, fail
    // before anything else runs.
    std::filesystem::create_directory(dir / "Tazel_Morvish_URL.txt");
    try {
        Tick(Page());
        ADD_FAILURE() << "the tick went on";
    } catch (const Run_Time_Error& e) {
        // The file the user knows, not the hidden one the replacement writes first.
        EXPECT_NE(std::string(e.what()).find("'Tazel_Morvish_URL.txt' (the URL file): "),
                  std::string::npos)
            << e.what();
        // ".tmp." would mark the temporary name a replacement writes first; the message must name
        // only the file the user knows.
        EXPECT_EQ(std::string(e.what()).find(".tmp."), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace tazel
