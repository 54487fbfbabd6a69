/*
 * Drives whole update cycles across a change of day, through Cycle_Run or through a Monitor ticked
 * by hand, and checks the files that the rollover leaves in the working directory: the dated log,
 * the restarted running log and the excursion day file. Each tick is a page stamped with a time,
 * and the first tick of a new day rolls the old day over. A tick whose step throws raises the
 * failure count, and a later tick of the new day retries. Obstacles are directories made under the
 * name of a file to be written, so writing that file fails until the directory is removed.
 */
#include "cycle_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace tazel {
namespace {

using testing::Cycle_Run;
using testing::Page_Values;
using testing::Stamped;

using Lines = std::vector<std::string>;

TEST(Day_Rollover, YearEndNamesTheOldDayAndBeginsTheNewYear) {
    Cycle_Run run;
    // Wind 812 is the higher of the old day's two winds and 59.93 the lower frequency, and the
    // dated log's name below carries them as 00812 and 5993.
    run.Tick(Stamped("Dec 31 2013 23:58:30 CST", {.Freq = "59.93", .Wind = "812"}));
    run.Tick(Stamped("Dec 31 2013 23:59:30 CST", {.Freq = "59.97", .Wind = "700"}));
    const std::string old_day = run.Running_Log();
    // The first tick of Jan 01 copies the running log whole into the log named for Dec 31, day 365
    // of 2013. It then starts the running log with the new year's begin line, followed by this
    // reading's record.
    run.Tick(Stamped("Jan 01 2014 00:00:30 CST"));

    EXPECT_EQ(run.Failed_Count(), "0");
    EXPECT_EQ(run.Files("TAZEL_MORVISH_LOG"),
              Lines{"TAZEL_MORVISH_LOG_2013_365_Dec_31_00812_5993.txt"});
    EXPECT_EQ(run.Read("TAZEL_MORVISH_LOG_2013_365_Dec_31_00812_5993.txt"), old_day);
    const Lines log = Split_Lines(run.Running_Log());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "Begin 2014,1");
    EXPECT_TRUE(log[1].starts_with("2014,001,01,01,00,00,30,")) << log[1];
    // Roll_Over clears the data-log list before this tick's record is added, so the list holds
    // that one line.
    EXPECT_EQ(run.m.Form.Windconds_Save_Listbox.Items, Lines{log[1]})
        << "the data-log list holds the new day only";
}

TEST(Day_Rollover, HappensEvenWhenTheMinuteGateThenStopsTheTick) {
    Cycle_Run run;
    run.Tick(Stamped("Jan 04 2013 23:59:30 CST"));
    run.Tick(Stamped("Jan 05 2013 00:59:10 CST")); // minute 59 again
    // Day_Change_Step runs before the minute gate, so the rollover is done although the gate then
    // ends the tick: there is one dated log, and the running log holds only its begin line with no
    // record.
    EXPECT_EQ(run.Failed_Count(), "0");
    EXPECT_EQ(run.Files("TAZEL_MORVISH_LOG").size(), 1u);
    EXPECT_EQ(run.Running_Log(), "Begin 2013,5\r\n");
    EXPECT_TRUE(run.m.Form.Windconds_Save_Listbox.Items.empty());
}

TEST(Day_Rollover, RestartWithinADayGoesIntoTheNextDatedLog) {
    Cycle_Run run;
    run.Tick(Stamped("Jan 04 2013 14:05:30 CST"));
    // A second monitor on the same directory stands for a restart. Its first reading, still Jan
    // 04, rolls nothing over, so both runs' lines stay in one running log until Jan 05.
    Monitor second(run.dir.Path(), [] {});
    for (const char* stamp : {"Jan 04 2013 14:06:30 CST", "Jan 05 2013 00:01:30 CST"}) {
        Write_Fetched_Web_File(run.dir.Path(), "u", testing::Page(Stamped(stamp)));
        Timer1_Timer(second);
    }
    const Lines dated = Split_Lines(run.Read("TAZEL_MORVISH_LOG_2013_004_Jan_04_09876_5999.txt"));
    // Each start writes a RESTART line before its first record, hence four lines in time order.
    ASSERT_EQ(dated.size(), 4u);
    EXPECT_EQ(dated[0], "RESTART");
    EXPECT_TRUE(dated[1].starts_with("2013,004,01,04,14,05,30,"));
    EXPECT_EQ(dated[2], "RESTART");
    EXPECT_TRUE(dated[3].starts_with("2013,004,01,04,14,06,30,"));
}

TEST(Day_Rollover, DatedLogTakesTheOldDaysValuesAsTheyStand) {
    struct Case {
        const char* name;
        std::vector<Page_Values> old_day;
        const char* dated_log;
        const char* existing = nullptr; // a file already under the dated log's name
    } cases[] = {
        {"month text as the page gave it",
         {Stamped("JAN 04 2013 14:05:30 CST")},
         "TAZEL_MORVISH_LOG_2013_099_JAN_04_09876_5999.txt"},
        {"no wind above 0 since the start leaves the wind tag empty",
         {{.Wind = "0"}},
         "TAZEL_MORVISH_LOG_2013_004_Jan_04__5999.txt"},
        {"an existing file of that name is replaced",
         {{}},
         "TAZEL_MORVISH_LOG_2013_004_Jan_04_09876_5999.txt",
         "an older run's copy\r\n"},
    };
    // Each case gets a fresh run, so no dated log or state carries over from the case before.
    for (const auto& c : cases) {
        Cycle_Run run;
        if (c.existing)
            run.dir.Write(c.dated_log, c.existing);
        for (const auto& page : c.old_day)
            run.Tick(page);
        // Taken before the Jan 05 tick: the dated log must match the old day's running log byte
        // for byte, with nothing of the new day in it.
        const std::string old_day = run.Running_Log();
        run.Tick(Stamped("Jan 05 2013 00:01:30 CST"));
        // Only one dated log results, because a file already under that name is replaced whole
        // rather than kept beside it.
        EXPECT_EQ(run.Files("TAZEL_MORVISH_LOG"), Lines{c.dated_log}) << c.name;
        EXPECT_EQ(run.Read(c.dated_log), old_day) << c.name;
    }
}

// The old day: two records, the first an excursion, so that its day file is written.
const std::string Old_Day_Log_Name = "TAZEL_MORVISH_LOG_2013_004_Jan_04_09876_5994.txt";
// 59.948 is listed as an excursion, so the rollover also has a day file,
// FREQ_EXCURSIONS_2013_004.txt, to write after the running log restarts.
void Run_Old_Day(Cycle_Run& run) {
    run.Tick(Stamped("Jan 04 2013 14:05:30 CST", {.Freq = "59.948"}));
    run.Tick(Stamped("Jan 04 2013 14:06:30 CST"));
}

TEST(Day_Rollover, FailedRolloverIsRetriedWithTheOldDayKeptWhole) {
    struct Case {
        const char* name;
        const char* obstacle;       // a directory where the rollover must write a file
        bool running_log_restarted; // whether the failure comes after the running log was emptied
    } cases[] = {
        {"dated log cannot be written", Old_Day_Log_Name.c_str(), false},
        {"day file cannot be written", "FREQ_EXCURSIONS_2013_004.txt", true},
    };
    for (const auto& c : cases) {
        Cycle_Run run;
        Run_Old_Day(run);
        const std::string old_day = run.Running_Log();
        // A directory under a file's name makes Replace_File of that name fail on every try until
        // the directory is removed.
        std::filesystem::create_directory(run.dir / c.obstacle);
        // Both Jan 05 ticks fail. With the dated log blocked, the copy throws and the running log
        // is reopened unchanged. With the day file blocked, the first tick's copy succeeded, so
        // the retry skips the copy, truncates the running log and writes its begin line again.
        for (int retry = 0; retry < 2; ++retry)
            run.Tick(Stamped("Jan 05 2013 00:01:30 CST"));
        EXPECT_EQ(run.Failed_Count(), "2") << c.name;
        // So the second case ends with a single begin line rather than two, and the first case
        // keeps the whole old day.
        EXPECT_EQ(run.Running_Log(), c.running_log_restarted ? "Begin 2013,5\r\n" : old_day)
            << c.name;

        std::filesystem::remove(run.dir / c.obstacle);
        // Once the obstacle is gone the retry succeeds without raising the count, and the dated
        // log holds the old day whole, not the begin line the second case left behind.
        run.Tick(Stamped("Jan 05 2013 00:01:30 CST"));
        EXPECT_EQ(run.Failed_Count(), "2") << c.name;
        EXPECT_EQ(run.Files("TAZEL_MORVISH_LOG"), Lines{Old_Day_Log_Name}) << c.name;
        EXPECT_EQ(run.Read(Old_Day_Log_Name), old_day) << c.name;
        const Lines log = Split_Lines(run.Running_Log());
        ASSERT_EQ(log.size(), 2u) << c.name;
        EXPECT_EQ(log[0], "Begin 2013,5") << c.name;
        EXPECT_TRUE(log[1].starts_with("2013,005,01,05,00,01,30,")) << c.name;
        // The day file is named for the old day and holds its one excursion.
        EXPECT_EQ(run.Read("FREQ_EXCURSIONS_2013_004.txt"), "59.948,2013,004,Jan_04,14:05\r\n")
            << c.name;
    }
}

TEST(Day_Rollover, OldDayComingBackAfterAHalfDoneRolloverKeepsItsRecords) {
    Cycle_Run run;
    Run_Old_Day(run);
    const std::string old_day = run.Running_Log();
    std::filesystem::create_directory(run.dir / "FREQ_EXCURSIONS_2013_004.txt");
    run.Tick(Stamped("Jan 05 2013 00:01:30 CST")); // fails after the running log was emptied
    ASSERT_EQ(run.Running_Log(), "Begin 2013,5\r\n");

    run.Tick(Stamped("Jan 04 2013 23:59:30 CST")); // the page goes back to the old day
    // Day_Change_Step sees the old day's date with Dated_Log_Written set and calls Resume_Old_Day,
    // which copies the dated log back over the running log and deletes it; the tick then records
    // its reading without a failure.
    EXPECT_EQ(run.Failed_Count(), "1");
    const Lines resumed = Split_Lines(run.Running_Log());
    // Three old-day lines (a RESTART and two records), then the reading at 23:59:30.
    ASSERT_EQ(resumed.size(), 4u);
    EXPECT_TRUE(resumed[3].starts_with("2013,004,01,04,23,59,30,"));
    EXPECT_TRUE(run.Files("TAZEL_MORVISH_LOG").empty()) << "the old day is not over after all";

    std::filesystem::remove(run.dir / "FREQ_EXCURSIONS_2013_004.txt");
    // With the obstacle gone, the rollover copies all four lines, the late record included.
    run.Tick(Stamped("Jan 05 2013 00:02:00 CST"));
    EXPECT_EQ(run.Failed_Count(), "1");
    EXPECT_EQ(run.Files("TAZEL_MORVISH_LOG"), Lines{Old_Day_Log_Name});
    EXPECT_EQ(Split_Lines(run.Read(Old_Day_Log_Name)), resumed);
}

TEST(Day_Rollover, OldDayComingBackAfterAFailedCopyIsStillRecorded) {
    Cycle_Run run;
    Run_Old_Day(run);
    std::filesystem::create_directory(run.dir / Old_Day_Log_Name);
    run.Tick(Stamped("Jan 05 2013 00:01:30 CST")); // the copy fails; the running log stays
    run.Tick(Stamped("Jan 04 2013 23:59:30 CST"));
    // The failed copy reopened the running log for appending and left Dated_Log_Written empty, so
    // this tick records its line with no resume and no failure.
    EXPECT_EQ(run.Failed_Count(), "1") << "the running log must still be open for the old day";
    EXPECT_TRUE(Split_Lines(run.Running_Log()).back().starts_with("2013,004,01,04,23,59,30,"));
}

TEST(Day_Rollover, MonthTextThatWouldLeaveTheWorkingDirectoryFailsEveryRetry) {
    // Each month text holds a path separator, a parent step or a control character, which the
    // dated log's name would carry; every rollover with such a name is expected to fail.
    for (std::string month : {"../x", "/../../x", "a/b", "\\x", "x\x01", "x\ny"}) {
        // The monitor works in `work`: anything that appears beside it has escaped.
        testing::Temp_Dir outer;
        const auto work = outer / "work";
        std::filesystem::create_directory(work);
        // With this folder in place, "/../../x" in a dated log's name would reach `outer`.
        std::filesystem::create_directory(work / "TAZEL_MORVISH_LOG_2013_099_");
        // The monitor works in `work` inside `outer`, so the walk below sees anything written
        // beside `work`.
        Monitor m(work, [] {});
        auto tick = [&](const std::string& stamp) {
            Write_Fetched_Web_File(work, "u", testing::Page(Stamped(stamp)));
            Timer1_Timer(m);
        };
        auto running_log = [&] { return outer.Read("work/Tazel_System_Conditions_Output.txt"); };

        // The first reading sets the old day's month to this text; only the next day's rollover
        // builds a name from it.
        tick(month + " 04 2013 14:05:30 CST");
        ASSERT_EQ(m.Form.SUCCESS_Textbox.Text, "0")
            << month << ": the first day starts without a copy";
        const std::string old_day = running_log();
        for (int retry = 0; retry < 2; ++retry)
            tick("Jan 05 2013 00:01:30 CST");
        EXPECT_EQ(m.Form.SUCCESS_Textbox.Text, "2") << month;
        // Both failures leave the running log as the old day left it, with no begin line for Jan
        // 05.
        EXPECT_EQ(running_log(), old_day) << month << ": the old day waits whole";

        std::set<std::string> beside, inside;
        // The walk is recursive, so a file written inside the prefix folder has that folder, not
        // `work`, as its parent and counts as escaped.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(outer.Path()))
            (entry.path().parent_path() == work ? inside : beside)
                .insert(entry.path().filename().string());
        EXPECT_EQ(beside, std::set<std::string>{"work"}) << month;
        // Exactly the files the first day made: no dated log appeared under any of these names.
        EXPECT_EQ(inside, (std::set<std::string>{"TAZEL_MORVISH_LOG_2013_099_",
                                                 "Tazel_Morvish_2.txt", "Tazel_Morvish_URL.txt",
                                                 "Tazel_System_Conditions_Output.txt",
                                                 "Tazel_System_Conditions_Output_Temp.txt"}))
            << month;

        // The running log was never closed: the old day's own pages are still recorded.
        tick(month + " 04 2013 14:06:30 CST");
        EXPECT_EQ(m.Form.SUCCESS_Textbox.Text, "2") << month;
        // One line more than the old day holds: the page's record, added without a failure.
        EXPECT_EQ(Split_Lines(running_log()).size(), Split_Lines(old_day).size() + 1) << month;
    }
}

} // namespace
} // namespace tazel
