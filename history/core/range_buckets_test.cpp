/*
 * Tests the bar sizes at their limits, the in-part threshold, the day arithmetic and Bucket_Days
 * for each bar size, comparing buckets through the one-line text that Shown makes.
 */
#include "range_buckets.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

Day_Key Day(const char* text) {
    return *Read_Day_Text(text);
}

// Sets only the day, the records and the outside minutes; every other field keeps Day_Summary's
// default.
Day_Summary Summary(const char* day, int records, int outside = 0) {
    Day_Summary s;
    s.Day = Day(day);
    s.Records = records;
    s.Minutes_Outside = outside;
    return s;
}

// Each case sits at a limit: 2014-01-01 to 04-30 is 120 days, the last daily span, and one day
// more gives weeks; 2014 and 2015 together are 730 days, still within 731.
TEST(Range_Buckets, SizeFollowsTheSpansLength) {
    const struct {
        const char *From, *To;
        Bucket_Size Size;
    } cases[] = {
        {"2014-01-01", "2014-01-01", Bucket_Size::Day},
        {"2014-01-01", "2014-04-30", Bucket_Size::Day},  // 120 days
        {"2014-01-01", "2014-05-01", Bucket_Size::Week}, // 121
        {"2014-01-01", "2015-12-31", Bucket_Size::Week}, // two years
        {"2014-01-01", "2016-01-02", Bucket_Size::Month},
        {"2004-01-01", "2013-12-31", Bucket_Size::Month},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bucket_Size_For(Day(c.From), Day(c.To)), c.Size) << c.From << " to " << c.To;
}

// The limit is Day_Minutes less 15: 1425 of 1440 is whole and 1424 is in part; a 1380-minute day
// moves the limit to 1365.
TEST(Range_Buckets, PartOnlyForARealGap) {
    const struct {
        int Records, Day_Minutes;
        bool In_Part;
    } cases[] = {
        {1440, 1440, false}, {1437, 1440, false}, // a restart's minute or three
        {1425, 1440, false}, {1424, 1440, true},  {720, 1440, true},
        {1380, 1380, false}, {1364, 1380, true}, // the day daylight time starts
    };
    for (const auto& c : cases) {
        Day_Summary s;
        s.Records = c.Records;
        s.Day_Minutes = c.Day_Minutes;
        EXPECT_EQ(Recorded_In_Part(s), c.In_Part) << c.Records << " of " << c.Day_Minutes;
    }
}

// Round trips across a leap day, dates before 1970 and the first and last four-digit years;
// Weekday_Of numbers Monday 0 and Sunday 6.
TEST(Range_Buckets, CalendarArithmeticRoundTrips) {
    for (const char* text : {"1970-01-01", "2000-02-29", "2014-01-04", "1969-12-31", "2100-03-01",
                             "0001-01-01", "9999-12-31"}) {
        const Day_Key day = Day(text);
        EXPECT_EQ(Day_From_Days(Days_From_Civil(day.Year, day.Month, day.Day)), day) << text;
    }
    EXPECT_EQ(Weekday_Of(Day("2014-01-06")), 0); // a Monday
    EXPECT_EQ(Weekday_Of(Day("2014-01-05")), 6);
    EXPECT_EQ(Weekday_Of(Day("1969-12-29")), 0);
}

// Each bucket as its first date, its last date's month and day, its outside minutes, and "part"
// when it is flagged.
std::string Shown(const std::vector<Range_Bucket>& buckets) {
    std::string out;
    for (const auto& b : buckets)
        out += Day_Text(b.First) + ".." + Day_Text(b.Last).substr(5) + " " +
               std::to_string(b.Minutes_Outside) + (b.In_Part ? " part" : "") + "; ";
    return out;
}

TEST(Range_Buckets, SumsEveryCalendarBucketOfTheSpan) {
    const std::vector<Day_Summary> days = {
        Summary("2014-01-01", 1440, 5), Summary("2014-01-02", 1440, 7),
        Summary("2014-01-06", 1440, 1), // the 3rd to the 5th were not recorded
        Summary("2014-01-31", 1440, 2), Summary("2014-02-01", 1000, 4),
    };
    // By the day: each day its own bar, a missing day an empty one.
    EXPECT_EQ(Shown(Bucket_Days(days, Day("2014-01-01"), Day("2014-01-04"), Bucket_Size::Day)),
              "2014-01-01..01-01 5; 2014-01-02..01-02 7; 2014-01-03..01-03 0 part; "
              "2014-01-04..01-04 0 part; ");
    // By the week from Monday, the first and last cut to the span.
    const auto weeks = Bucket_Days(days, Day("2014-01-01"), Day("2014-01-12"), Bucket_Size::Week);
    // The first week is clipped to Wednesday the 1st through Sunday the 5th, with two of its five
    // days recorded and 5 + 7 outside minutes; the second week holds only the 6th, so six of its
    // days are gaps.
    EXPECT_EQ(Shown(weeks), "2014-01-01..01-05 12 part; 2014-01-06..01-12 1 part; ");
    EXPECT_EQ(weeks[0].Days, 5);
    EXPECT_EQ(weeks[0].Days_Recorded, 2);
    // By the month: a month whole is not in part; February's one day is short.
    const std::vector<Day_Summary> january = [] {
        std::vector<Day_Summary> all;
        for (int d = 1; d <= 31; ++d) {
            const std::string text =
                "2014-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
            // The 9th lacks ten minutes, within the fifteen allowed, so January is expected whole,
            // with one outside minute a day making 31.
            all.push_back(Summary(text.c_str(), d == 9 ? 1430 : 1440, 1));
        }
        all.push_back(Summary("2014-02-01", 1000, 4));
        return all;
    }();
    EXPECT_EQ(Shown(Bucket_Days(january, Day("2014-01-01"), Day("2014-02-01"), Bucket_Size::Month)),
              "2014-01-01..01-31 31; 2014-02-01..02-01 4 part; ");
}

TEST(Range_Buckets, TenYearsByTheMonthAreAHundredAndTwentyBars) {
    // With no summaries every calendar month still gets a bucket; index 25 is February 2006, after
    // the 24 months of 2004 and 2005, and it ends on the 28th.
    const auto buckets = Bucket_Days({}, Day("2004-01-01"), Day("2013-12-31"), Bucket_Size::Month);
    ASSERT_EQ(buckets.size(), 120u);
    EXPECT_EQ(Day_Text(buckets[25].First), "2006-02-01");
    EXPECT_EQ(Day_Text(buckets[25].Last), "2006-02-28");
}

} // namespace
} // namespace tazel
