/*
 * Drives the minute cycle through Cycle_Run with stamped page values, then checks what the daily
 * extremes leave in the form and the state. The tests cover the shown share and the GO WIND label,
 * the share and frequency colours, and the wind and frequency tags. They also check that a tie
 * keeps its first minute, and that a failing record stops the step after the demand and wind
 * extremes but before anything is shown. Finally they check what a new day resets and what it
 * carries over into the log names.
 */
#include "cycle_run.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

using testing::Cycle_Run;
using testing::Page_Values;
using testing::Stamped;

// Every stamp falls on Jan 04 2013. Unset fields keep the defaults, which the expectations below
// show as a demand of 45123, a share of 21.9 and a frequency of 59.998.
Page_Values At(const char* time, Page_Values values = {}) {
    return Stamped(std::string("Jan 04 2013 ") + time + " CST", values);
}

// The cases sit on the thresholds. A share of 10001 / 50000 = 20.002 shows as "20.0%" yet shows GO
// WIND, because the test is strictly above 20. A frequency of 59.91 tags 5990, the same as 59.9,
// because its single lies just below 59.91. A frequency of 0 turns the box red and tags "0000". A
// wind of 0 never beats the starting maximum of 0, so the tag stays empty.
TEST(Daily_Extremes, OneMinuteShowsItsShareColoursAndTags) {
    struct Case {
        const char* name;
        Page_Values values;
        const char* percent;
        bool go_wind;
        Colour share_colour;
        Colour freq_colour;
        const char* wind_tag;
        const char* freq_tag;
    } cases[] = {
        {"share of exactly 20 hides GO WIND",
         {.Freq = "60", .Load = "50000", .Wind = "10000"},
         "20.0%",
         false,
         Window_Background,
         Window_Background,
         "10000",
         "6000"},
        {"share just above 20 shows it",
         {.Freq = "60", .Load = "50000", .Wind = "10001"},
         "20.0%",
         true,
         Window_Background,
         Window_Background,
         "10001",
         "6000"},
        {"share of exactly 25 turns its box light green",
         {.Freq = "59.93", .Load = "40000", .Wind = "10000"},
         "25.0%",
         true,
         Light_Green,
         Window_Background,
         "10000",
         "5993"},
        {"share just below 25",
         {.Freq = "59.93", .Load = "40000", .Wind = "9999"},
         "25.0%",
         true,
         Window_Background,
         Window_Background,
         "09999",
         "5993"},
        // 59.92 is held as a single just below it.
        {"share of 7 shows one decimal",
         {.Freq = "59.92", .Load = "10000", .Wind = "700"},
         "7.0%",
         false,
         Window_Background,
         Window_Background,
         "00700",
         "5991"},
        {"frequency of exactly 59.9 turns its box light red",
         {.Freq = "59.9", .Wind = "812"},
         "1.8%",
         false,
         Window_Background,
         Light_Red,
         "00812",
         "5990"},
        {"frequency of 59.91 does not",
         {.Freq = "59.91", .Wind = "812"},
         "1.8%",
         false,
         Window_Background,
         Window_Background,
         "00812",
         "5990"},
        {"no wind leaves the wind tag as it was",
         {.Freq = "0", .Wind = "0"},
         "0.0%",
         false,
         Window_Background,
         Light_Red,
         "",
         "0000"},
    };
    // Each case starts a new run, so no extreme or colour carries over from the case before.
    for (const auto& c : cases) {
        Cycle_Run run;
        run.Tick(c.values);
        const auto& form = run.m.Form;
        // An ASSERT failure returns from the whole test, so the cases after a failing one are not
        // checked.
        ASSERT_EQ(run.Failed_Count(), "0") << c.name;
        EXPECT_EQ(form.Percent_Textbox.Text, c.percent) << c.name;
        EXPECT_EQ(form.Go_Wind_Visible, c.go_wind) << c.name;
        EXPECT_EQ(form.MaxMin_Daily_Wind_Percent_Textbox.Back_Colour, c.share_colour) << c.name;
        EXPECT_EQ(form.MaxMin_Daily_Freq_Textbox.Back_Colour, c.freq_colour) << c.name;
        EXPECT_EQ(run.m.State.Max_Wind_Tag, c.wind_tag) << c.name;
        EXPECT_EQ(run.m.State.Min_Freq_Tag, c.freq_tag) << c.name;
    }
}

// Two identical records; the comparisons are strict, so both the highs and the lows keep 14:05.
TEST(Daily_Extremes, EqualValuesKeepTheFirstMinute) {
    Cycle_Run run;
    run.Tick(At("14:05:30"));
    run.Tick(At("14:06:30"));
    const auto& form = run.m.Form;
    for (const auto* box : {&form.MaxMin_DL_Time_Textbox, &form.MaxMin_DW_Time_Textbox,
                            &form.MaxMin_DWP_Time_Textbox, &form.MaxMin_DF_Time_Textbox})
        EXPECT_EQ(box->Text, "14:05 / 14:05");

    // A demand of 50000 raises the maximum. The same wind over it, 9876 / 50000 = 19.75, lowers
    // the share's minimum to 19.8, and 59.95 lowers the frequency's minimum, all at 14:07. The
    // wind is unchanged, so its times are not checked.
    run.Tick(At("14:07:30", {.Freq = "59.95", .Load = "50000"}));
    EXPECT_EQ(form.MaxMin_DL_Time_Textbox.Text, "14:07 / 14:05");
    EXPECT_EQ(form.MaxMin_DWP_Time_Textbox.Text, "14:05 / 14:07");
    EXPECT_EQ(form.MaxMin_DF_Time_Textbox.Text, "14:05 / 14:07");
    EXPECT_EQ(form.MaxMin_Daily_Load_Textbox.Text, "50000 / 45123");
    EXPECT_EQ(form.MaxMin_Daily_Wind_Percent_Textbox.Text, "21.9 / 19.8");
    EXPECT_EQ(form.MaxMin_Daily_Freq_Textbox.Text, "59.998 / 59.950");
}

// Wind_Percent throws for the demand of 0 after the demand and wind extremes are stored, but
// before the share, the frequency or the boxes are touched.
TEST(Daily_Extremes, DemandOfZeroFailsAfterTheDemandAndWindExtremes) {
    Cycle_Run run;
    run.Tick(At("14:05:30"));
    // Below 59.9 and an excursion, but the minute fails before either is looked at.
    run.Tick(At("14:06:30", {.Freq = "59.5", .Load = "0", .Wind = "100"}));
    const auto& form = run.m.Form;
    EXPECT_EQ(run.Failed_Count(), "1");
    EXPECT_EQ(form.MaxMin_Daily_Load_Textbox.Text, "45123 / 45123") << "no box is written";
    EXPECT_EQ(form.Percent_Textbox.Text, "21.9%");
    EXPECT_EQ(form.MaxMin_Daily_Freq_Textbox.Back_Colour, Window_Background);
    EXPECT_TRUE(form.Freq_Listbox.Items.empty());

    // The next good record writes the boxes, now showing the demand of 0 and the wind of 100 that
    // the failed minute stored at 14:06.
    run.Tick(At("14:07:30"));
    EXPECT_EQ(run.Failed_Count(), "1");
    EXPECT_EQ(form.MaxMin_Daily_Load_Textbox.Text, "45123 / 0");
    EXPECT_EQ(form.MaxMin_DL_Time_Textbox.Text, "14:05 / 14:06");
    EXPECT_EQ(form.MaxMin_Daily_Wind_Textbox.Text, "9876 / 100");
    EXPECT_EQ(form.MaxMin_DW_Time_Textbox.Text, "14:05 / 14:06");
    EXPECT_EQ(form.MaxMin_Daily_Freq_Textbox.Text, "59.998 / 59.998") << "59.5 never counted";
}

TEST(Daily_Extremes, ColoursLastUntilTheResetWhichEmptiesTheTimeBoxes) {
    Cycle_Run run;
    run.Tick(At("14:05:30", {.Freq = "59.9", .Load = "40000", .Wind = "10000"}));
    run.Tick(At("14:06:30", {.Freq = "60", .Load = "40000", .Wind = "100"}));
    const auto& form = run.m.Form;
    EXPECT_EQ(form.MaxMin_Daily_Wind_Percent_Textbox.Back_Colour, Light_Green);
    EXPECT_EQ(form.MaxMin_Daily_Freq_Textbox.Back_Colour, Light_Red);
    EXPECT_FALSE(form.Go_Wind_Visible);

    // A copy of the form, to show that the new day's reset leaves the value boxes as they were.
    const Form1_Model before = form;
    run.Tick(Stamped("Jan 05 2013 00:06:10 CST")); // a new day, but minute 6 again: no record
    EXPECT_EQ(form.MaxMin_Daily_Wind_Percent_Textbox.Back_Colour, Window_Background);
    EXPECT_EQ(form.MaxMin_Daily_Freq_Textbox.Back_Colour, Window_Background);
    for (const auto* box : {&form.MaxMin_DL_Time_Textbox, &form.MaxMin_DW_Time_Textbox,
                            &form.MaxMin_DWP_Time_Textbox, &form.MaxMin_DF_Time_Textbox})
        EXPECT_EQ(box->Text, "");
    EXPECT_EQ(form.MaxMin_Daily_Load_Textbox.Text, before.MaxMin_Daily_Load_Textbox.Text);
    EXPECT_EQ(form.MaxMin_Daily_Wind_Textbox.Text, before.MaxMin_Daily_Wind_Textbox.Text);
    EXPECT_EQ(form.MaxMin_Daily_Wind_Percent_Textbox.Text,
              before.MaxMin_Daily_Wind_Percent_Textbox.Text);
    EXPECT_EQ(form.MaxMin_Daily_Freq_Textbox.Text, before.MaxMin_Daily_Freq_Textbox.Text);
}

// After midnight a wind of 0 sets the minimum at 00:01. It cannot beat the reset maximum of 0, so
// the maximum's time is still 14:05 from the day before.
TEST(Daily_Extremes, DayWithoutWindKeepsTheDayBeforesHighest) {
    Cycle_Run run;
    run.Tick(At("14:05:30", {.Wind = "812"}));
    run.Tick(Stamped("Jan 05 2013 00:01:30 CST", {.Wind = "0"}));
    const auto& form = run.m.Form;
    EXPECT_EQ(form.MaxMin_Daily_Wind_Textbox.Text, "0 / 0");
    EXPECT_EQ(form.MaxMin_DW_Time_Textbox.Text, "14:05 / 00:01");

    run.Tick(Stamped("Jan 05 2013 12:00:30 CST", {.Wind = "0"}));
    run.Tick(Stamped("Jan 06 2013 00:01:30 CST"));
    // Each day's log name carries the wind and frequency tags. Jan 05 still has 00812, because its
    // wind never rose above 0, and 5999 is floor(59.998 x 100).
    EXPECT_EQ(run.Files("TAZEL_MORVISH_LOG"),
              (std::vector<std::string>{"TAZEL_MORVISH_LOG_2013_004_Jan_04_00812_5999.txt",
                                        "TAZEL_MORVISH_LOG_2013_005_Jan_05_00812_5999.txt"}));
}

} // namespace
} // namespace tazel
