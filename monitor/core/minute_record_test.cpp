/*
 * Drives Minute_Step through whole ticks of Cycle_Run, each with a page stamped on 4 January 2013,
 * and checks the records that reach the running log and the list box. The cases cover the minute
 * gate, the boxes a gated tick leaves alone, how each field is padded and signed, and failures
 * before the log write. A failure must leave Minute_Old unchanged so that a later tick in the same
 * minute can record it.
 */
#include "cycle_run.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

using testing::Cycle_Run;
using testing::Page_Values;

// The record that the default page values give at 14:05:30: the net DC, 18, is -12 + 0 + 35 + 0 -
// 5, and the wind share, 21.9, is 9876 / 45123 * 100 = 21.886 rounded to one decimal.
constexpr const char* Sample_Record =
    "2013,004,01,04,14,05,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18";

// Only the time varies; the date always gives day of year 004, and any value not given keeps its
// default.
Page_Values At(const char* time, Page_Values values = {}) {
    return testing::Stamped(std::string("Jan 04 2013 ") + time + " CST", values);
}

TEST(Minute_Record, EachMinuteIsRecordedOnce) {
    struct Case {
        const char* name;
        std::vector<const char*> times;
        // Offset 15 of a record is the hour, after "2013,004,01,04,"; the five characters taken
        // are "HH,MM".
        std::vector<std::string> recorded; // hour and minute of each record, in order
    } cases[] = {
        {"next minute", {"14:05:30", "14:06:00"}, {"14,05", "14,06"}},
        {"same minute twice", {"14:05:00", "14:05:30"}, {"14,05"}},
        {"minute 0 first after a start", {"14:00:10", "14:00:40", "14:01:10"}, {"14,01"}},
        {"same minute an hour later", {"14:05:30", "15:05:30"}, {"14,05"}},
        {"same minute with another between",
         {"14:05:30", "14:06:30", "15:05:30"},
         {"14,05", "14,06", "15,05"}},
    };
    // Minute_Old starts at 0, so minute 0 is gated at the first tick after a start. Only the
    // minute is compared, so 15:05 after 14:05 is gated unless another minute came between them.
    for (const auto& c : cases) {
        Cycle_Run run;
        for (const char* time : c.times)
            run.Tick(At(time));
        std::vector<std::string> recorded;
        for (const auto& record : run.Records())
            recorded.push_back(record.substr(15, 5));
        EXPECT_EQ(recorded, c.recorded) << c.name;
        EXPECT_EQ(run.m.Form.Windconds_Save_Listbox.Items, run.Records()) << c.name;
        // A tick stopped by the gate returns early without failing.
        EXPECT_EQ(run.Failed_Count(), "0") << c.name << ": a gated tick is processed";
    }
}

TEST(Minute_Record, GatedTickLeavesEveryRecordBoxAlone) {
    Cycle_Run run;
    run.Tick(At("14:05:00"));
    // Load, wind and DC_E all differ from the first tick's, so any box this tick touched would
    // show it. DC_E of 100 would make the net 130, and a wind of 0 would make the share 0.0%.
    run.Tick(At("14:05:30", {.Load = "50000", .Wind = "0", .DC_E = "100"}));
    const auto& form = run.m.Form;
    EXPECT_EQ(run.Records(), std::vector<std::string>{"2013,004,01,04,14,05,00,CST,59.998,-0.012,"
                                                      "45123,61234,09876,21.9,-12,0,35,0,-5,18"});
    EXPECT_EQ(form.DC_Textbox.Text, "18");
    EXPECT_EQ(form.Percent_Textbox.Text, "21.9%");
    EXPECT_EQ(form.MaxMin_Daily_Load_Textbox.Text, "45123 / 45123");
    // The box is set before the gate from Minute_Old, which was 5 after the first tick.
    EXPECT_EQ(form.Minute_Old_Textbox.Text, "5");

    run.Tick(At("14:06:00"));
    EXPECT_EQ(form.Minute_Old_Textbox.Text, "5") << "shows the minute before this tick's record";
    EXPECT_EQ(run.m.State.Minute_Old, 6);
    // The new record is item 1, and List_Index follows the last item.
    EXPECT_EQ(form.Windconds_Save_Listbox.List_Index, 1);
    EXPECT_EQ(form.Day_Time_Textbox.Text, "2013-01-04, 14:06, DOY=004");
}

// Patterns set the least number of digits, never the most. "00000" writes 123456 whole. "00.0"
// writes 100.0 for 9876 / 9876. Capacity "1,234,567" is read with its group separators.
TEST(Minute_Record, FieldsKeepTheirDigitsAndSigns) {
    struct Case {
        const char* name;
        Page_Values values;
        const char* record;
    } cases[] = {
        {"demand wider than its pattern",
         {.Load = "123456", .Capacity = "1,234,567"},
         "2013,004,01,04,14,05,30,CST,59.998,-0.012,123456,1234567,09876,08.0,-12,0,35,0,-5,18"},
        {"wind share of 100",
         {.Load = "9876"},
         "2013,004,01,04,14,05,30,CST,59.998,-0.012,09876,61234,09876,100.0,-12,0,35,0,-5,18"},
        {"negative readings",
         {.Time_Error = "-0.5", .DC_E = "-250"},
         "2013,004,01,04,14,05,30,CST,59.998,-0.500,45123,61234,09876,21.9,-250,0,35,0,-5,-220"},
        {"small values fill their patterns",
         {.Freq = "9.5", .Time_Error = "0", .Load = "12", .Capacity = "7", .Wind = "3"},
         "2013,004,01,04,14,05,30,CST,09.500,0.000,00012,00007,00003,25.0,-12,0,35,0,-5,18"},
        {"empty zone",
         {.Stamp = "Jan 04 2013 14:05:30 "},
         "2013,004,01,04,14,05,30,,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18"},
    };
    for (const auto& c : cases) {
        Cycle_Run run;
        run.Tick(c.values);
        EXPECT_EQ(run.Records(), std::vector<std::string>{c.record}) << c.name;
    }
}

// Both cases throw after the gate but before the list, the DC box and Minute_Old change. So the
// 14:06:30 tick records minute 6 with its own seconds, and 14:06:50 is then gated.
TEST(Minute_Record, FailureBeforeTheRecordLineLetsTheSameMinuteBeRecordedOnce) {
    struct Case {
        const char* name;
        Page_Values failing;
    } cases[] = {
        // The total, 5000, fits in 16 bits; the first partial sum, 35000, does not.
        {"net DC overflows at its first partial sum",
         {.DC_E = "30000", .DC_L = "5000", .DC_N = "-10000", .DC_R = "-10000", .DC_S = "-10000"}},
        {"demand of 0", {.Load = "0"}},
    };
    for (const auto& c : cases) {
        Cycle_Run run;
        run.Tick(At("14:05:30"));
        run.Tick(At("14:06:00", c.failing));
        EXPECT_EQ(run.Failed_Count(), "1") << c.name;
        EXPECT_EQ(run.Records(), std::vector<std::string>{Sample_Record}) << c.name;
        EXPECT_EQ(run.m.Form.Windconds_Save_Listbox.Items.size(), 1u) << c.name;
        EXPECT_EQ(run.m.Form.DC_Textbox.Text, "18") << c.name;
        EXPECT_EQ(run.m.State.Minute_Old, 5) << c.name;

        run.Tick(At("14:06:30"));
        run.Tick(At("14:06:50"));
        EXPECT_EQ(run.Failed_Count(), "1") << c.name;
        ASSERT_EQ(run.Records().size(), 2u) << c.name;
        EXPECT_TRUE(run.Records()[1].starts_with("2013,004,01,04,14,06,30,")) << c.name;
    }
}

// With the log closed, Write_Line fails after Add_Item. The list keeps the unwritten line, but
// Minute_Old stays 5.
TEST(Minute_Record, LineThatCannotBeWrittenStaysInTheListAndIsTriedAgain) {
    Cycle_Run run;
    run.Tick(At("14:05:30"));
    run.m.Log.Close();
    run.Tick(At("14:06:00"));
    EXPECT_EQ(run.Failed_Count(), "1");
    EXPECT_EQ(run.m.State.Minute_Old, 5);

    run.m.Log.Open_Append(run.dir / "Tazel_System_Conditions_Output.txt");
    run.Tick(At("14:06:30"));
    const auto& items = run.m.Form.Windconds_Save_Listbox.Items;
    ASSERT_EQ(items.size(), 3u);
    // The first 20 characters run through the minute, "2013,004,01,04,14,06"; the seconds differ.
    EXPECT_EQ(items[1].substr(0, 20), items[2].substr(0, 20)) << "the same minute, listed twice";
    EXPECT_EQ(run.Records().size(), 2u);
}

} // namespace
} // namespace tazel
