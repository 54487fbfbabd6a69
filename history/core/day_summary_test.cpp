/*
 * Writes two days of log lines into a temporary directory, has a History read them, and checks the
 * summaries it gives: extremes at the first minute that reached them, events counted on every day
 * they show, and a day with no records.
 */
#include "history.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

using testing::Temp_Dir;

struct Minute {
    const char* clock; // "HH:MM" on 2013-01-04, CST
    const char* freq;
    const char* demand;
    const char* wind;
    const char* wind_percent;
};

// Each minute becomes one comma-separated line on the given day, with its seconds fixed at 30, its
// zone CST and fixed values in the remaining fields.
std::string Log_Of(const std::vector<Minute>& minutes, const char* day = "01,04") {
    std::string bytes;
    for (const auto& m : minutes) {
        const std::string clock = m.clock;
        bytes += std::string("2013,004,") + day + "," + clock.substr(0, 2) + "," +
                 clock.substr(3, 2) + ",30,CST," + m.freq + ",0.000," + m.demand + ",60000," +
                 m.wind + "," + m.wind_percent + ",0,0,0,0,0,0\r\n";
    }
    return bytes;
}

std::string Shown(const Extreme_Reading& e) {
    return e.Text + "@" + Clock_Text(e.At);
}

// Demand reaches 41000 at 10:01, 10:02 and 10:05 and 39000 at 10:03 and 10:04, so the expected
// maximum and minimum name the first minute of each.
TEST(Day_Summary, ExtremesAreFirstReachedAndEventsCountOnEveryDayTheyShow) {
    Temp_Dir dir;
    dir.Write("TAZEL_MORVISH_LOG_2013_004_Jan_04_01000_5990.txt",
              Log_Of({
                  {"10:00", "60.000", "40000", "01000", "02.5"},
                  {"10:01", "59.950", "41000", "00900", "02.2"}, // low event 1
                  {"10:02", "60.010", "41000", "01000", "02.4"},
                  {"10:03", "60.060", "39000", "00900", "02.3"}, // high event
                  {"10:04", "59.900", "39000", "00800", "02.1"}, // low event 2: a switch
                  {"10:05", "59.900", "41000", "00800", "01.9"},
                  {"23:59", "59.940", "40000", "01000", "02.5"}, // low event 3, into the 5th
              }));
    dir.Write("Tazel_System_Conditions_Output.txt",
              Log_Of({{"00:00", "59.940", "30000", "00500", "01.7"},
                      {"00:01", "60.000", "30000", "00500", "01.7"}},
                     "01,05"));
    History h(dir.Path());
    h.Refresh();

    const Day_Summary day = h.Summary({2013, 1, 4});
    EXPECT_EQ(day.Records, 7);
    // Every record is CST, so the first and last offsets agree and the day keeps 1440 minutes.
    EXPECT_EQ(day.Day_Minutes, 1440);
    EXPECT_DOUBLE_EQ(day.Coverage(), 7.0 / 1440);
    EXPECT_EQ(day.Events_Low, 3);
    EXPECT_EQ(day.Events_High, 1);
    // The five records outside the band are 10:01, 10:03, 10:04, 10:05 and 23:59.
    EXPECT_EQ(day.Minutes_Outside, 5);
    EXPECT_DOUBLE_EQ(day.Outside_Share(), 5.0 / 7);
    EXPECT_EQ(Shown(day.Demand.Max), "41000@10:01");
    EXPECT_EQ(Shown(day.Demand.Min), "39000@10:03");
    EXPECT_EQ(Shown(day.Wind.Max), "01000@10:00");
    EXPECT_EQ(Shown(day.Wind.Min), "00800@10:04");
    EXPECT_EQ(Shown(day.Wind_Percent.Max), "02.5@10:00");
    EXPECT_EQ(Shown(day.Wind_Percent.Min), "01.9@10:05");
    EXPECT_EQ(Shown(day.Frequency.Max), "60.060@10:03");
    EXPECT_EQ(Shown(day.Frequency.Min), "59.900@10:04");
    EXPECT_EQ(day.Demand.Max.Value, 41000.0f);

    const Day_Summary next = h.Summary({2013, 1, 5});
    EXPECT_EQ(next.Events_Low, 1) << "the event that began before midnight shows here too";
    // Only 00:00 on the 5th is outside the band.
    EXPECT_EQ(next.Minutes_Outside, 1);

    // Only days that have records come back, here the 4th and the 5th.
    const auto rows = h.Summaries({2013, 1, 1}, {2013, 1, 31});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Day, (Day_Key{2013, 1, 5}));
    // A day with no records gives an empty summary rather than failing.
    EXPECT_EQ(h.Summary({2013, 1, 6}).Records, 0);
}

} // namespace
} // namespace tazel
