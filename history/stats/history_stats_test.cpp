/*
 * Builds a small log directory in the monitor's format and checks the span statistics read from it
 * through a History. The fixture covers a restart that writes its minute twice and a day on which
 * the zone changes from CST to CDT. It also checks span bounds given with and without records.
 */
#include "history_stats.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

std::string Line(const char* date, int day_of_year, const char* clock, const char* zone,
                 const char* freq) {
    char line[200];
    // The date is sliced by offset: year at 0, month at 5, day at 8. The clock's hour is at 0 and
    // its minute at 3.
    std::snprintf(line, sizeof line,
                  "%.4s,%03d,%.2s,%.2s,%.2s,%.2s,30,%s,%s,0.000,45000,60000,09000,20.0,0,0,0,0,0,"
                  "0\r\n",
                  date, day_of_year, date + 5, date + 8, clock, clock + 3, zone, freq);
    return line;
}

// Logs as the monitor leaves them, read by the History and fed day by day: a restart writes
// its minute again, and the store keeps one of them.
TEST(History_Stats, ReadsTheStoreDayByDayEachMinuteOnce) {
    testing::Temp_Dir dir;
    // The restart repeats the 03:00 record; the store keeps one copy, so four records are counted
    // with deviations 10, 20, 30 and -10 mHz, which sum to 50.
    dir.Write("TAZEL_MORVISH_LOG_2013_069_Mar_10_09000_5999.txt",
              "RESTART\r\n" + Line("2013-03-10", 69, "01:59", "CST", "60.010") +
                  Line("2013-03-10", 69, "03:00", "CDT", "60.020") + "RESTART\r\n" +
                  Line("2013-03-10", 69, "03:00", "CDT", "60.020") +
                  Line("2013-03-10", 69, "03:01", "CDT", "60.030"));
    dir.Write("Tazel_System_Conditions_Output.txt",
              "Begin 2013,70\r\n" + Line("2013-03-11", 70, "00:00", "CDT", "59.990"));
    History history(dir.Path());
    history.Refresh();
    const Span_Stats all = Stats_Of_History(history, {}, {});
    EXPECT_EQ(all.Records, 4);
    EXPECT_EQ(Day_Text(all.From), "2013-03-10");
    EXPECT_EQ(Day_Text(all.To), "2013-03-11");
    EXPECT_EQ(all.Span_Minutes, 1380 + 1440);
    EXPECT_EQ(all.Values.All.Sum, 50 * Nanohertz_Per_Millihertz);
    ASSERT_EQ(all.Days.size(), 2u);
    // The first day starts in CST and ends in CDT, so it counts 1440 - 60 = 1380 minutes, and the
    // span counts 1380 + 1440.
    EXPECT_EQ(all.Days[0].Day_Minutes, 1380);

    const Span_Stats second = Stats_Of_History(history, Day_Key{2013, 3, 11}, {});
    EXPECT_EQ(second.Records, 1);
    // No records fall in the span, but with both ends given the span still covers one full day of
    // 1440 minutes.
    const Span_Stats none = Stats_Of_History(history, Day_Key{2014, 1, 1}, Day_Key{2014, 1, 1});
    EXPECT_EQ(none.Records, 0);
    EXPECT_EQ(none.Span_Minutes, 1440);
}

} // namespace
} // namespace tazel
