/*
 * Checks that Make_Day_Series starts a new stretch where a minute is missing but not where the
 * clock falls back an hour at the change of zone, and that each point's seconds and readings
 * follow its record.
 */
#include "day_series.h"
#include "record_store.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

Record_Store Store_Of(const std::vector<std::string>& lines) {
    Record_Store store;
    Record r;
    for (const auto& line : lines) {
        EXPECT_EQ(Read_Log_Line(line, r), Line_Kind::Record) << line;
        store.Add(r);
    }
    return store;
}

std::string Line(const char* clock, const char* zone, const char* freq) {
    const std::string c = clock;
    // Every line is 2013-11-03, second 30, with Demand 45123 and DC_Net 18 as its first and last
    // readings.
    return "2013,307,11,03," + c.substr(0, 2) + "," + c.substr(3, 2) + ",30," + zone + "," + freq +
           ",-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18";
}

TEST(Day_Series, AMissingMinuteStartsAStretchAndAChangeOfZoneDoesNot) {
    const Record_Store store = Store_Of({
        Line("00:00", "CDT", "60.000"),
        Line("00:01", "CDT", "60.001"),
        Line("00:03", "CDT", "60.002"), // 00:02 missing
        Line("01:59", "CDT", "60.003"),
        Line("01:00", "CST", "60.004"), // the next minute, an hour back on the clock
        Line("01:01", "CST", "60.005"),
    });
    const Day_Series series = Make_Day_Series(*store.Find_Day({2013, 11, 3}));
    // 00:03 follows a gap, and 01:59 follows 00:03 after more, so both start stretches; 01:00 CST
    // is the minute after 01:59 CDT.
    EXPECT_EQ(series.Stretch_Starts, (std::vector<size_t>{0, 2, 3}));
    // Clock time, not order: 00:03:30 gives 3*60+30 = 210, and 01:00:30 CST gives 3600+30 = 3630.
    EXPECT_EQ(series.Seconds, (std::vector<std::int32_t>{30, 90, 210, 7170, 3630, 3690}));
    EXPECT_EQ(series.Of(Record_Field::Frequency)[4], 60.004f);
    EXPECT_EQ(series.Of(Record_Field::DC_Net)[0], 18.0f);
    EXPECT_EQ(series.Of(Record_Field::Demand)[0], 45123.0f);
}

} // namespace
} // namespace tazel
