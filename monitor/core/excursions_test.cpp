/*
 * Drives cycles whose pages carry chosen frequencies, then checks the two excursion lists, the day
 * files written at each change of day and the snapshot file of a cut-back. List_Excursions fills a
 * day with many distinct excursions, so tests can reach the limits of 110 listed and 100 kept.
 */
#include "cycle_run.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

using testing::Cycle_Run;
using testing::Stamped;

using Lines = std::vector<std::string>;

std::string Digits(int value, size_t width) {
    std::string text = std::to_string(value);
    // Left-pads with zeros, and a number already wider than width comes back unchanged: Digits(7,
    // 2) is "07", Digits(123, 2) is "123".
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Lists `count` excursions on one day, a minute each from 10:01 on, with frequencies in an order
// of their own so that the sorted list is not the chronological one. Returns their entries.
Lines List_Excursions(Cycle_Run& run, const std::string& date, const std::string& entry_day,
                      int count) {
    Lines entries;
    for (int k = 0; k < count; ++k) {
        // Minute 1 + k counted from 10:00: k = 0 gives 10:01, k = 59 gives 11:00, k = 109 gives
        // 11:50.
        const std::string time = Digits(10 + (1 + k) / 60, 2) + ":" + Digits((1 + k) % 60, 2);
        // 41 shares no factor with 111, so k * 41 % 111 differs for every k up to 110: k = 0, 1,
        // 2, 3 give 59.000, 59.041, 59.082, 59.012.
        const std::string freq = "59." + Digits(k * 41 % 111, 3);
        run.Tick(Stamped(date + " " + time + ":30 CST", {.Freq = freq}));
        // The frequency text already has three decimals, as the entry's formatted frequency does.
        entries.push_back(freq + "," + entry_day + "," + time);
    }
    return entries;
}

TEST(Excursions, EachRecordedExcursionIsListedOnceInBothOrders) {
    struct {
        const char* time;
        const char* freq;
    } ticks[] = {
        {"14:05:30", "59.948"}, {"14:06:00", "59.95"},  {"14:06:30", "59.95"}, // the same minute
        {"14:07:30", "60.05"},  {"14:08:30", "59.951"}, {"14:09:30", "60.049"}, {"14:10:30", "60"},
        {"14:11:30", "0"},      {"14:12:30", "60.1"},   {"14:13:30", "59.948"},
    };
    // Only the first tick of minute 14:06 is listed. 59.951, 60.049 and 60 stay off the lists,
    // while 0 and 60.1 are listed.
    Cycle_Run run;
    for (const auto& tick : ticks)
        run.Tick(Stamped(std::string("Jan 04 2013 ") + tick.time + " CST", {.Freq = tick.freq}));
    EXPECT_EQ(run.m.Form.Freq_Listbox.Items, (Lines{
                                                 "59.948,2013,004,Jan_04,14:05",
                                                 "59.950,2013,004,Jan_04,14:06",
                                                 "60.050,2013,004,Jan_04,14:07",
                                                 "00.000,2013,004,Jan_04,14:11",
                                                 "60.100,2013,004,Jan_04,14:12",
                                                 "59.948,2013,004,Jan_04,14:13",
                                             }));
    // Byte order puts "00.000" first, and the two 59.948 entries fall in order of their times.
    EXPECT_EQ(run.m.Form.Freq_Sorted_Listbox.Items, (Lines{
                                                        "00.000,2013,004,Jan_04,14:11",
                                                        "59.948,2013,004,Jan_04,14:05",
                                                        "59.948,2013,004,Jan_04,14:13",
                                                        "59.950,2013,004,Jan_04,14:06",
                                                        "60.050,2013,004,Jan_04,14:07",
                                                        "60.100,2013,004,Jan_04,14:12",
                                                    }));
}

TEST(Excursions, DayFileHoldsTheListAtEachChangeOfDayWithNewEntries) {
    Cycle_Run run;
    run.Tick(Stamped("Jan 04 2013 14:05:30 CST", {.Freq = "59.948"}));
    run.Tick(Stamped("Jan 04 2013 14:06:30 CST", {.Freq = "60.06"}));
    EXPECT_TRUE(run.Files("FREQ_").empty()) << "the run's first day change writes none";

    // The rollover to Jan 05 saves the whole list under the old day, 004.
    run.Tick(Stamped("Jan 05 2013 00:01:30 CST"));
    const std::string first_two =
        "59.948,2013,004,Jan_04,14:05\r\n60.060,2013,004,Jan_04,14:06\r\n";
    EXPECT_EQ(run.Read("FREQ_EXCURSIONS_2013_004.txt"), first_two);
    EXPECT_EQ(run.m.Form.Freq_Listbox.Items.size(), 2u) << "the lists carry over";

    // The rollover to Jan 06 finds the count equal to its saved 2 and no change, so no file for
    // 005 is written; the 59.9 entry is listed after that.
    run.Tick(Stamped("Jan 06 2013 00:02:30 CST", {.Freq = "59.9"})); // Jan 5 listed nothing
    run.Tick(Stamped("Jan 07 2013 00:03:30 CST"));
    EXPECT_EQ(run.Files("FREQ_"),
              (Lines{"FREQ_EXCURSIONS_2013_004.txt", "FREQ_EXCURSIONS_2013_006.txt"}));
    // The file for 006 holds the list carried over from Jan 04, plus Jan 06's entry.
    EXPECT_EQ(run.Read("FREQ_EXCURSIONS_2013_006.txt"),
              first_two + "59.900,2013,006,Jan_06,00:02\r\n");
}

TEST(Excursions, DayFileAtTheYearsEndIsNamedForTheOldYear) {
    struct Case {
        const char* old_year;
        const char* file;
        const char* entry;
    } cases[] = {
        {"2013", "FREQ_EXCURSIONS_2013_365.txt", "59.948,2013,365,Dec_31,23:59\r\n"},
        {"2012", "FREQ_EXCURSIONS_2012_366.txt", "59.948,2012,366,Dec_31,23:59\r\n"},
    };
    // 2012 is a leap year, so its Dec 31 is day 366; the file and entry take the old year and day,
    // not those of Jan 01 2014.
    for (const auto& c : cases) {
        Cycle_Run run;
        run.Tick(
            Stamped(std::string("Dec 31 ") + c.old_year + " 23:59:30 CST", {.Freq = "59.948"}));
        run.Tick(Stamped("Jan 01 2014 00:00:30 CST"));
        EXPECT_EQ(run.Files("FREQ_"), Lines{c.file}) << c.old_year;
        EXPECT_EQ(run.Read(c.file), c.entry) << c.old_year;
    }
}

TEST(Excursions, CutBackSavesTheOldestAndKeepsTheNewest100) {
    Cycle_Run run;
    const Lines entries = List_Excursions(run, "Jan 04 2013", "2013,004,Jan_04", 110);
    EXPECT_TRUE(run.Files("FREQ_").empty()) << "110 entries are kept as they are";

    // The 111th excursion, at 11:51, passes the limit; the cut-back keeps the newest 100 and moves
    // the first 11 entries to the snapshot file.
    run.Tick(Stamped("Jan 04 2013 11:51:30 CST", {.Freq = "60.2"}));
    EXPECT_EQ(run.Failed_Count(), "0");
    const Lines oldest(entries.begin(), entries.begin() + 11);
    Lines newest(entries.begin() + 11, entries.end());
    newest.push_back("60.200,2013,004,Jan_04,11:51");
    const auto& form = run.m.Form;
    EXPECT_EQ(run.Files("FREQ_"), Lines{"FREQ_SAVE_2013_004_11_51.txt"});
    EXPECT_EQ(Split_Lines(run.Read("FREQ_SAVE_2013_004_11_51.txt")), oldest);
    EXPECT_EQ(form.Freq_Listbox.Items, newest);
    EXPECT_EQ(form.Freq_Sorted_Listbox.Items, Sorted(form.Freq_Listbox.Items));
    // No rollover has happened yet, and the cut-back leaves the saved day-file count as it stood.
    EXPECT_EQ(run.m.State.Freq_Count_Saved, 0);
}

TEST(Excursions, DayFileIsWrittenWhenACutBackBroughtTheCountBack) {
    Cycle_Run run;
    List_Excursions(run, "Jan 04 2013", "2013,004,Jan_04", 100);
    // The first of these writes Jan 4's day file with 100 entries; the eleventh cuts back to 100.
    List_Excursions(run, "Jan 05 2013", "2013,005,Jan_05", 11);
    // The list is back at 100 entries, the same count Jan 04's day file was saved with.
    ASSERT_EQ(run.m.Form.Freq_Listbox.Items.size(), 100u);
    ASSERT_EQ(run.m.State.Freq_Count_Saved, 100);

    // The count alone would skip this write; the change flag set by the cut-back forces it.
    run.Tick(Stamped("Jan 06 2013 00:30:30 CST"));
    ASSERT_EQ(run.Files("FREQ_EXCURSIONS_2013_005"), Lines{"FREQ_EXCURSIONS_2013_005.txt"});
    EXPECT_EQ(Split_Lines(run.Read("FREQ_EXCURSIONS_2013_005.txt")), run.m.Form.Freq_Listbox.Items);
    // The contents differ: 11 of Jan 04's entries were cut and 11 of Jan 05's added.
    EXPECT_NE(run.Read("FREQ_EXCURSIONS_2013_005.txt"), run.Read("FREQ_EXCURSIONS_2013_004.txt"));
}

} // namespace
} // namespace tazel
