/*
 * Checks the record time helpers against literal tables: the ISO text each zone gives, the gaps
 * between minute keys within one zone, and which day texts read back. Each row is its own EXPECT,
 * so one failing row does not stop the rest.
 */
#include "record_time.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// Takes plain ints so the tables stay short; the casts narrow them into the record's fields, and
// every value used here fits.
Record_Time At(int year, int month, int day, int hour, int minute, int second, const char* zone) {
    return {static_cast<std::int16_t>(year),
            static_cast<std::uint8_t>(month),
            static_cast<std::uint8_t>(day),
            static_cast<std::uint8_t>(hour),
            static_cast<std::uint8_t>(minute),
            static_cast<std::uint8_t>(second),
            zone};
}

// Each of the ten known zones gives its fixed offset, whatever the date. Any other text, including
// lowercase or a trailing blank, gives the local time alone. A year below 1000 is padded to four
// digits.
TEST(Record_Time, IsoTextCarriesTheOffsetOfAKnownZoneOnly) {
    struct Case {
        Record_Time time;
        const char* text;
    } cases[] = {
        {At(2013, 1, 4, 14, 5, 30, "CST"), "2013-01-04T14:05:30-06:00"},
        {At(2013, 7, 4, 14, 5, 30, "CDT"), "2013-07-04T14:05:30-05:00"},
        {At(2013, 1, 4, 0, 0, 0, "EST"), "2013-01-04T00:00:00-05:00"},
        {At(2013, 7, 4, 9, 0, 1, "EDT"), "2013-07-04T09:00:01-04:00"},
        {At(2013, 1, 4, 23, 59, 59, "MST"), "2013-01-04T23:59:59-07:00"},
        {At(2013, 7, 4, 1, 2, 3, "MDT"), "2013-07-04T01:02:03-06:00"},
        {At(2013, 1, 4, 1, 2, 3, "PST"), "2013-01-04T01:02:03-08:00"},
        {At(2013, 7, 4, 1, 2, 3, "PDT"), "2013-07-04T01:02:03-07:00"},
        {At(2013, 1, 4, 1, 2, 3, "UTC"), "2013-01-04T01:02:03+00:00"},
        {At(2013, 1, 4, 1, 2, 3, "GMT"), "2013-01-04T01:02:03+00:00"},
        {At(2013, 1, 4, 14, 5, 30, "XYZ"), "2013-01-04T14:05:30"},
        {At(2013, 1, 4, 14, 5, 30, ""), "2013-01-04T14:05:30"},
        {At(2013, 1, 4, 14, 5, 30, "cst"), "2013-01-04T14:05:30"},
        {At(2013, 1, 4, 14, 5, 30, "CST "), "2013-01-04T14:05:30"},
        {At(812, 1, 4, 14, 5, 30, "CST"), "0812-01-04T14:05:30-06:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Iso_8601_Time(c.time), c.text);
}

// Only differences of keys are checked, so each row is independent of its zone's offset. In the
// daylight rows, 01:59 CDT and 01:00 CST are 06:59 and 07:00 UTC.
TEST(Record_Time, MinuteKeysOfOneZoneRunOnWithoutJumps) {
    struct Case {
        const char* name;
        Record_Time before;
        Record_Time after;
        std::int64_t apart;
    } cases[] = {
        {"midnight", At(2013, 1, 4, 23, 59, 0, "CST"), At(2013, 1, 5, 0, 0, 0, "CST"), 1},
        {"new year", At(2013, 12, 31, 23, 59, 0, "CST"), At(2014, 1, 1, 0, 0, 0, "CST"), 1},
        {"leap day", At(2012, 2, 28, 23, 59, 0, "CST"), At(2012, 2, 29, 0, 0, 0, "CST"), 1},
        {"daylight time ends", At(2013, 11, 3, 1, 59, 0, "CDT"), At(2013, 11, 3, 1, 0, 0, "CST"),
         1},
        {"daylight time starts", At(2013, 3, 10, 1, 59, 0, "CST"), At(2013, 3, 10, 3, 0, 0, "CDT"),
         1},
        {"the repeated hour", At(2013, 11, 3, 1, 30, 0, "CDT"), At(2013, 11, 3, 1, 30, 0, "CST"),
         60},
        {"seconds do not count", At(2013, 1, 4, 14, 5, 0, "CST"), At(2013, 1, 4, 14, 5, 59, "CST"),
         0},
        {"an unknown zone keeps its clock", At(2013, 1, 4, 14, 5, 0, "XYZ"),
         At(2013, 1, 4, 14, 6, 0, "XYZ"), 1},
    };
    // In the repeated hour, 01:30 CDT is 06:30 UTC and 01:30 CST is 07:30 UTC, hence 60. Seconds
    // are dropped, so 14:05:00 and 14:05:59 share a key.
    for (const auto& c : cases)
        EXPECT_EQ(Minute_Key(c.after) - Minute_Key(c.before), c.apart) << c.name;
    // Anchors the scale: UTC midnight of 1970-01-01 is key 0, and that clock in CST is six hours
    // later in UTC, 6 × 60 = 360.
    EXPECT_EQ(Minute_Key(At(1970, 1, 1, 0, 0, 0, "UTC")), 0);
    EXPECT_EQ(Minute_Key(At(1970, 1, 1, 0, 0, 0, "CST")), 360);
}

// Only the exact YYYY-MM-DD form of a real date reads back: the leap day of 2012 but not one in
// 2013, no year 0, no one-digit month, no trailing blank, no other separator.
TEST(Record_Time, DayTextRoundTripsOnlyForCalendarDates) {
    EXPECT_EQ(Read_Day_Text("2013-01-04"), (Day_Key{2013, 1, 4}));
    EXPECT_EQ(Day_Text(Day_Key{2013, 1, 4}), "2013-01-04");
    EXPECT_EQ(Read_Day_Text("2012-02-29"), (Day_Key{2012, 2, 29}));
    for (const char* bad : {"2013-02-29", "2013-13-01", "2013-00-10", "2013-1-04", "2013-01-04 ",
                            "2013/01/04", "", "0000-01-01", "2013-01-32"})
        EXPECT_FALSE(Read_Day_Text(bad)) << bad;
}

} // namespace
} // namespace tazel
