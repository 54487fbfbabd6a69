/*
 * Unit tests that feed hand-built minute records through Stats_Builder and check the finished
 * Span_Stats: moments, percentiles and the histogram, hour-boundary steps, gaps, stuck runs and
 * spikes, sustained excursions by day and month, days of 23 and 25 hours, and minutes that go
 * backwards. Records are written as "YYYY-MM-DD HH:MM ZONE" text and parsed by Time. Feed hands
 * them to the builder in the order given. Minutes_From builds runs of consecutive minutes, and
 * Stats_Of runs one builder from its options and span to Finish.
 */
#include "span_stats.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

// "2013-03-10 01:59 CST" as a record's time.
Record_Time Time(const std::string& text) {
    // Fields are read from fixed offsets, so the text must keep this exact layout. Every record
    // gets second 30, and text of 17 characters or fewer gets an empty zone.
    Record_Time t;
    t.Year = static_cast<std::int16_t>(std::stoi(text.substr(0, 4)));
    t.Month = static_cast<std::uint8_t>(std::stoi(text.substr(5, 2)));
    t.Day = static_cast<std::uint8_t>(std::stoi(text.substr(8, 2)));
    t.Hour = static_cast<std::uint8_t>(std::stoi(text.substr(11, 2)));
    t.Minute = static_cast<std::uint8_t>(std::stoi(text.substr(14, 2)));
    t.Second = 30;
    t.Zone = text.size() > 17 ? text.substr(17) : "";
    return t;
}

struct Minute {
    std::string when;
    std::string freq;
};

void Feed(Stats_Builder& builder, const std::vector<Minute>& minutes) {
    for (const auto& m : minutes) {
        const Record_Time t = Time(m.when);
        // strtof reads "6e1" as 60, yet UnreadableFrequenciesAreLeftOut expects that record to be
        // Unplaced. So the text, not the float, decides whether a record is read; the float only
        // serves the band test.
        builder.Add(t, Minute_Key(t), std::strtof(m.freq.c_str(), nullptr), m.freq);
    }
}

// The minutes from `first` on, one a minute, with the given frequencies.
std::vector<Minute> Minutes_From(const std::string& first, const std::vector<std::string>& freqs) {
    std::vector<Minute> minutes;
    const Record_Time start = Time(first);
    for (size_t i = 0; i < freqs.size(); ++i) {
        // Each minute is counted on from the first with Minutes_After, which stays in the first
        // record's zone. It is then written back as text, so Time parses it like any other record.
        const Record_Time t = Minutes_After(start, static_cast<std::int64_t>(i));
        minutes.push_back(
            {Iso_8601_Time(t).substr(0, 10) + " " + Clock_Text(t) + " " + t.Zone, freqs[i]});
    }
    return minutes;
}

Span_Stats Stats_Of(const std::vector<Minute>& minutes, Stats_Options options = {},
                    std::optional<Day_Key> from = {}, std::optional<Day_Key> to = {}) {
    Stats_Builder builder(options, from, to);
    Feed(builder, minutes);
    // Finish is rvalue-qualified, so the builder is moved from here and must not be used again.
    return std::move(builder).Finish();
}

// Deviations are whole multiples of this unit: -12 * mHz is 12 millihertz below 60 Hz.
constexpr Deviation mHz = Nanohertz_Per_Millihertz;

TEST(Span_Stats, NothingRecorded) {
    const Span_Stats none = Stats_Of({});
    EXPECT_EQ(none.Records, 0);
    EXPECT_EQ(none.Span_Minutes, 0);
    EXPECT_FALSE(none.Values.All.Mean());
    EXPECT_TRUE(none.Values.Percentiles.empty());
    EXPECT_TRUE(none.Gaps.empty());
    EXPECT_TRUE(none.Days.empty());
    // A span asked for and found empty is one gap of all its minutes.
    const Span_Stats empty_days = Stats_Of({}, {}, Day_Key{2013, 1, 4}, Day_Key{2013, 1, 5});
    EXPECT_EQ(empty_days.Span_Minutes, 2880);
    ASSERT_EQ(empty_days.Gaps.size(), 1u);
    EXPECT_EQ(Iso_8601_Time(empty_days.Gaps[0].Start), "2013-01-04T00:00:00");
    EXPECT_EQ(Iso_8601_Time(empty_days.Gaps[0].End), "2013-01-05T23:59:00");
}

TEST(Span_Stats, OneRecord) {
    const Span_Stats one = Stats_Of({{"2013-01-04 14:05 CST", "59.988"}});
    EXPECT_EQ(one.Records, 1);
    // 59.988 Hz is 12 mHz below 60 Hz. With a single value the population standard deviation is 0,
    // and every percentile is that value.
    EXPECT_EQ(one.Values.All.Mean(), -12.0);
    EXPECT_EQ(one.Values.All.Standard_Deviation(), 0.0);
    ASSERT_EQ(one.Values.Percentiles.size(), Percentile_Thousandths.size());
    for (const auto& p : one.Values.Percentiles)
        EXPECT_EQ(p.Value, -12 * mHz);
    EXPECT_EQ(one.Values.Lowest->Value, -12 * mHz);
    EXPECT_EQ(one.Values.Highest->Value, -12 * mHz);
    // Without from and to, the span is the record's own day.
    EXPECT_EQ(one.Span_Minutes, 1440);
    // The day before and after the minute are missing.
    ASSERT_EQ(one.Gaps.size(), 2u);
    // The first gap runs from 00:00 to 14:04, 845 minutes. The second runs from 14:06 to 23:59,
    // 1440 - 846 = 594 minutes.
    EXPECT_EQ(one.Gaps[0].Minutes, 14 * 60 + 5);
    EXPECT_EQ(Iso_8601_Time(one.Gaps[0].End), "2013-01-04T14:04:00-06:00");
    EXPECT_EQ(one.Gaps[1].Minutes, 1440 - 14 * 60 - 6);
    EXPECT_EQ(Iso_8601_Time(one.Gaps[1].Start), "2013-01-04T14:06:00-06:00");
    EXPECT_EQ(Iso_8601_Time(one.Gaps[1].End), "2013-01-04T23:59:00-06:00");
    EXPECT_EQ(one.Minute_Of_Hour[5].Count, 1);
    EXPECT_EQ(one.Clock_All[14 * 60 + 5].Count, 1);
    // Clock index 14*60+5 = 845. 2013-01-04 is a Friday, the day before the Saturday that
    // WeekdaysAndWeekends puts at 6.
    EXPECT_EQ(one.Clock_Weekdays[14 * 60 + 5].Count, 1); // a Friday
    EXPECT_EQ(one.Clock_Weekends[14 * 60 + 5].Count, 0);
}

TEST(Span_Stats, PercentilesByNearestRankAndTheHistogram) {
    // 1000 minutes holding 1 to 1000 tenths of a millihertz above 60 Hz, in a shuffled order.
    std::vector<std::string> freqs;
    for (int i = 0; i < 1000; ++i) {
        // 379 and 1000 share no factor, so i*379 mod 1000 visits 0 to 999 once each, and tenths
        // takes each of 1 to 1000 once. The format writes 1 as 60.0001 and 1000 as 60.1000.
        const int tenths = (i * 379) % 1000 + 1;
        char text[16];
        std::snprintf(text, sizeof text, "60.%03d%d", tenths / 10, tenths % 10);
        freqs.push_back(text);
    }
    const Span_Stats s = Stats_Of(Minutes_From("2013-01-04 00:00 CST", freqs));
    // Nearest rank is the ceiling of p/100 × 1000: the 0.1th percentile is rank 1, the median rank
    // 500 and the 99.9th rank 999. With values of 1 to 1000 tenths, the rank equals the value.
    const std::vector<Deviation> expected = {1, 10, 50, 250, 500, 750, 950, 990, 999}; // tenths
    ASSERT_EQ(s.Values.Percentiles.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(s.Values.Percentiles[i].Value, expected[i] * mHz / 10) << i;
    // Bin k holds [k, k+1) mHz: ten values each, and 100 mHz alone.
    ASSERT_EQ(s.Values.Histogram.size(), 101u);
    // Bin 0 holds 0.1 to 0.9 mHz, nine values, since no value is zero.
    EXPECT_EQ(s.Values.Histogram[0], (std::pair<std::int64_t, std::int64_t>{0, 9}));
    EXPECT_EQ(s.Values.Histogram[1], (std::pair<std::int64_t, std::int64_t>{1, 10}));
    EXPECT_EQ(s.Values.Histogram[100], (std::pair<std::int64_t, std::int64_t>{100, 1}));
    // The tenths 1 to 1000 sum to 500500. Over 1000 values that is 500.5 tenths, or 50.05 mHz.
    EXPECT_DOUBLE_EQ(*s.Values.All.Mean(), 50.05);
    // Strictly beyond 20 mHz means tenths 201 to 1000, 800 values. Beyond 50 mHz means tenths 501
    // to 1000, 500 values.
    EXPECT_EQ(s.Values.Beyond[0], 800); // beyond 20 mHz: 20.1 and up
    EXPECT_EQ(s.Values.Beyond[1], 500);
    EXPECT_EQ(s.Values.Beyond[2], 0);      // 100 mHz is not beyond 100
    // Tenths 500 to 1000 make 501. The value at exactly 50 mHz counts as outside by the band test,
    // though it is not beyond 50.
    EXPECT_EQ(s.Values.Outside_High, 501); // 60.050 is outside, as the monitor tests it
    EXPECT_EQ(s.Values.Outside_Low, 0);
}

TEST(Span_Stats, TheFirstMinuteToReachAnExtremeIsKept) {
    const Span_Stats s = Stats_Of(
        Minutes_From("2013-01-04 10:00 CST", {"60.010", "59.970", "60.020", "59.970", "60.020"}));
    // 59.970 comes at 10:01 and 10:03, and 60.020 at 10:02 and 10:04. Ties keep the earlier
    // minute.
    EXPECT_EQ(Clock_Text(s.Values.Lowest->At), "10:01");
    EXPECT_EQ(Clock_Text(s.Values.Highest->At), "10:02");
}

TEST(Span_Stats, HourBoundaryStepsNeedAllSixMinutes) {
    // 13:57 to 14:02 at +10, +10, +10 then -27, -27, -27: a step of -37 mHz.
    auto six = Minutes_From("2013-01-04 13:57 CST",
                            {"60.010", "60.010", "60.010", "59.973", "59.973", "59.973"});
    // At 15:00 the three minutes before sum to 3 mHz and the three after also sum to 3, so the
    // step is 0.
    auto seven = Minutes_From("2013-01-04 14:57 CST",
                              {"60.000", "60.003", "60.000", "60.001", "60.001", "60.001"});
    six.insert(six.end(), seven.begin(), seven.end());
    // 16:00 lacks 15:58.
    for (const char* when : {"15:57", "15:59", "16:00", "16:01", "16:02"})
        six.push_back({std::string("2013-01-04 ") + when + " CST", "59.900"});
    const Span_Stats s = Stats_Of(six);
    const Boundary_Steps& hour = s.Steps[0];
    ASSERT_EQ(hour.Steps.Count, 2);
    ASSERT_EQ(hour.Largest.size(), 2u);
    // Three times the step: 3 × (-27) - 3 × 10 = -111 mHz.
    EXPECT_EQ(hour.Largest[0].Three_Times, -111 * mHz);
    EXPECT_DOUBLE_EQ(hour.Largest[0].Millihertz(), -37);
    EXPECT_EQ(Clock_Text(hour.Largest[0].At), "14:00");
    EXPECT_NEAR(hour.Largest[1].Millihertz(), 0, 1e-12);
    // The two steps are -37 and 0, with mean -18.5. Each lies 18.5 from the mean, so the
    // population standard deviation is 18.5.
    EXPECT_DOUBLE_EQ(*hour.Mean(), -18.5);
    EXPECT_DOUBLE_EQ(*hour.Standard_Deviation(), 18.5);
    // No records sit around :15, so that boundary has no steps.
    EXPECT_EQ(s.Steps[1].Steps.Count, 0);
    ASSERT_TRUE(s.Days.at(0).Largest_Step);
    EXPECT_EQ(Clock_Text(s.Days[0].Largest_Step->At), "14:00");
}

TEST(Span_Stats, DataQualityFaults) {
    std::vector<std::string> freqs(40, "60.001");
    for (size_t i = 0; i < freqs.size(); ++i)
        freqs[i] = (i % 2) ? "60.001" : "60.002";
    // Ten records, from 10:10 to 10:19, meet the default Stuck_Records of 10 exactly.
    for (size_t i = 10; i < 20; ++i) // ten records at one value: stuck
        freqs[i] = "60.005";
    for (size_t i = 22; i < 31; ++i) // nine: not
        freqs[i] = "60.007";
    // Its neighbours, indexes 32 and 34, both hold 60.002, so it is 50 mHz above both. That meets
    // the Spike threshold of 50.
    freqs[33] = "60.052"; // 50 mHz above both neighbours
    // Both neighbours, indexes 35 and 37, hold 60.001. It sits 48 mHz below them, short of 50.
    freqs[36] = "59.953"; // 48 below one
    freqs[38] = "60.060"; // above one, below none: a step, not a spike
    freqs[39] = "60.060";
    auto minutes = Minutes_From("2013-01-04 10:00 CST", freqs);
    // A gap of ten minutes and one of nine.
    auto after = Minutes_From("2013-01-04 10:50 CST", {"60.001", "60.002"});
    auto later = Minutes_From("2013-01-04 11:01 CST", {"60.001"});
    minutes.insert(minutes.end(), after.begin(), after.end());
    minutes.insert(minutes.end(), later.begin(), later.end());
    const Span_Stats s = Stats_Of(minutes);
    ASSERT_EQ(s.Stuck.size(), 1u);
    EXPECT_EQ(Clock_Text(s.Stuck[0].First), "10:10");
    EXPECT_EQ(Clock_Text(s.Stuck[0].Last), "10:19");
    EXPECT_EQ(s.Stuck[0].Value, 5 * mHz);
    ASSERT_EQ(s.Spikes.size(), 1u);
    EXPECT_EQ(Clock_Text(s.Spikes[0].At), "10:33");
    EXPECT_TRUE(s.Spikes[0].Above);
    // The gaps: midnight to 10:00, 10:40 to 10:49, and 11:02 to midnight.
    ASSERT_EQ(s.Gaps.size(), 3u);
    EXPECT_EQ(s.Gaps[1].Minutes, 10);
    EXPECT_EQ(Clock_Text(s.Gaps[1].Start), "10:40");
    EXPECT_EQ(Clock_Text(s.Gaps[1].End), "10:49");
    // The last gap runs from 11:02 to 23:59: 1440 - 662 = 778 minutes.
    EXPECT_EQ(s.Gaps[2].Minutes, 1440 - 11 * 60 - 2);
}

TEST(Span_Stats, SustainedExcursionsByMonthAndSide) {
    std::vector<std::string> freqs;
    // Each run of 59.940 (60 mHz low) ends with a 60.000 minute. These 19 minutes from 23:41 fill
    // January 31 to 23:59, and the six 60.050 minutes fall on February 1.
    for (const int run : {4, 5, 7}) {
        freqs.insert(freqs.end(), static_cast<size_t>(run), "59.940");
        freqs.push_back("60.000");
    }
    freqs.insert(freqs.end(), 6, "60.050");
    const Span_Stats s = Stats_Of(Minutes_From("2013-01-31 23:41 CST", freqs));
    ASSERT_EQ(s.Sustained.size(), 3u);
    // The 4-minute run is short of the default Sustained_Minutes of 5. Only the 5- and 7-minute
    // low runs and the 6-minute high run are sustained, though all three low runs count as events.
    EXPECT_EQ(s.Sustained[0].Minutes, 5);
    EXPECT_EQ(s.Sustained[2].Side, Band_Side::High); // still open where the records stop
    ASSERT_EQ(s.Months.size(), 2u);
    EXPECT_EQ(s.Months[0].Events_Low, 3);
    EXPECT_EQ(s.Months[0].Sustained_Low, 2);
    EXPECT_EQ(s.Months[1].Sustained_Low, 0);
    EXPECT_EQ(s.Months[1].Sustained_High, 1);
    // 4 + 5 + 7 = 16 low minutes on January 31.
    EXPECT_EQ(s.Days[0].Outside_Low, 16);
    EXPECT_EQ(s.Days[1].Outside_High, 6);
}

TEST(Span_Stats, DaysOf23And25Hours) {
    // Daylight time starts: 01:59 CST, then 03:00 CDT, one minute later.
    const Span_Stats spring = Stats_Of({{"2013-03-10 01:58 CST", "60.001"},
                                        {"2013-03-10 01:59 CST", "60.002"},
                                        {"2013-03-10 03:00 CDT", "60.003"},
                                        {"2013-03-10 03:01 CDT", "60.004"}},
                                       {.Gap_Minutes = 1});
    // With Gap_Minutes 1, any single missing minute would be listed. So the lack of a gap between
    // 01:59 CST and 03:00 CDT shows the two are consecutive.
    EXPECT_EQ(spring.Days.at(0).Day_Minutes, 1380);
    EXPECT_EQ(spring.Span_Minutes, 1380);
    ASSERT_EQ(spring.Gaps.size(), 2u); // before 01:58 and after 03:01, none between
    EXPECT_EQ(spring.Gaps[0].Minutes + spring.Gaps[1].Minutes + 4, 1380);
    // It ends: 01:00 to 01:59 comes twice, CDT then CST; each is a minute of its own.
    std::vector<Minute> fall = Minutes_From("2013-11-03 01:58 CDT", {"60.010", "60.010"});
    auto again = Minutes_From("2013-11-03 01:00 CST", {"60.020", "60.020"});
    fall.insert(fall.end(), again.begin(), again.end());
    const Span_Stats s = Stats_Of(fall, {.Gap_Minutes = 1});
    EXPECT_EQ(s.Records, 4);
    // The day has 1500 minutes because 01:00 to 01:59 comes twice.
    EXPECT_EQ(s.Days.at(0).Day_Minutes, 1500);
    EXPECT_EQ(s.Span_Minutes, 1500);
    // 01:00 CST is the minute after 01:59 CDT: no gap between them.
    ASSERT_EQ(s.Gaps.size(), 2u);
    // 00:00 to 01:57 CDT, 118 minutes.
    EXPECT_EQ(s.Gaps[0].Minutes, 118);
    EXPECT_EQ(Iso_8601_Time(s.Gaps[1].End), "2013-11-03T23:59:00-06:00");
    EXPECT_EQ(s.Gaps[1].Minutes, 1500 - 118 - 4);
    // Only 01:58 CDT falls at minute 58 of the hour, and only 01:00 CST at clock minute 60.
    EXPECT_EQ(s.Minute_Of_Hour[58].Count, 1);
    EXPECT_EQ(s.Clock_All[60].Count, 1); // 01:00 CST
}

TEST(Span_Stats, AMinuteNotAfterTheLastIsCountedButIsNobodysNeighbour) {
    // An unknown zone's 08:00 is taken as UTC: 02:00 CST, before the CST minutes around it.
    const Span_Stats s = Stats_Of({{"2013-01-04 10:00 CST", "60.000"},
                                   {"2013-01-04 10:01 CST", "60.000"},
                                   {"2013-01-04 08:00 XYZ", "59.000"},
                                   {"2013-01-04 10:02 CST", "60.000"}},
                                  {.Gap_Minutes = 1000});
    EXPECT_EQ(s.Records, 4);
    EXPECT_EQ(s.Values.Lowest->Value, -1000 * mHz);
    // Between 10:01 and 10:02, the 59.000 record would be 1000 mHz below both neighbours. It is
    // kept out of the sequence, so no spike appears, while Records and Lowest still count it.
    // Gap_Minutes 1000 leaves the day's gaps of 600 and 837 minutes unlisted.
    EXPECT_TRUE(s.Spikes.empty());
    EXPECT_EQ(s.Sustained.size(), 0u);
}

TEST(Span_Stats, UnreadableFrequenciesAreLeftOut) {
    const Span_Stats s =
        Stats_Of({{"2013-01-04 10:00 CST", "60.000"}, {"2013-01-04 10:01 CST", "6e1"}});
    EXPECT_EQ(s.Records, 1);
    EXPECT_EQ(s.Unplaced, 1);
}

TEST(Span_Stats, WeekdaysAndWeekends) {
    // 1970-01-01 was a Thursday. 2013-01-05 was a Saturday and 2013-01-06 a Sunday.
    EXPECT_EQ(Weekday_From_Sunday(Day_Key{1970, 1, 1}), 4);
    EXPECT_EQ(Weekday_From_Sunday(Day_Key{2013, 1, 5}), 6);
    EXPECT_EQ(Weekday_From_Sunday(Day_Key{2013, 1, 6}), 0);
    // Minutes_After crosses a year forward and a leap day backward, keeping the zone's offset.
    EXPECT_EQ(Iso_8601_Time(Minutes_After(Time("2012-12-31 23:59 CST"), 1)),
              "2013-01-01T00:00:00-06:00");
    EXPECT_EQ(Iso_8601_Time(Minutes_After(Time("2012-03-01 00:00 CST"), -1)),
              "2012-02-29T23:59:00-06:00");
}

} // namespace
} // namespace tazel
