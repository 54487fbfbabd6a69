/*
 * Tests the chart scales. Nice_Scale is checked against a table of ranges with their expected
 * ticks. Time_Step_Seconds is checked over a day and a shorter span, Event_Span_On across
 * midnight, and Range_In_View over a few points.
 */
#include "chart_scale.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// Traced for the first case, 59.95 to 60.05 in six ticks: step 0.01 needs 11 ticks and 0.02 needs
// 7 (2997 to 3003), so 0.05 wins with ticks 1199 to 1201, that is 59.95 to 60.05 with two
// decimals.
TEST(Nice_Scale, RoundStepsThatHoldTheRange) {
    struct Case {
        double Low, High;
        int Most_Ticks;
        double Finest;
        Value_Scale Expected;
    };
    // clang-format off
    const Case cases[] = {
        // The band's edges alone: the finest steps that fit in the ticks there is room for.
        {59.95, 60.05, 6, 0.01, {59.95, 60.05, 0.05, 2}},
        {59.95, 60.05, 7, 0.01, {59.94, 60.06, 0.02, 2}},
        {59.95, 60.05, 12, 0.01, {59.95, 60.05, 0.01, 2}},
        // A wide day: 0.05 then 0.1, never the odd thirds of the range.
        {59.82, 60.18, 9, 0.01, {59.80, 60.20, 0.05, 2}},
        {59.82, 60.18, 5, 0.01, {59.80, 60.20, 0.1, 1}},
        {41234, 58876, 5, 1, {40000, 60000, 5000, 0}},
        // One reading: a step either side instead of "-95 / -95 / -95".
        {-95, -95, 5, 1, {-96, -94, 1, 0}},
        {0.05, 0.05, 5, 0.01, {0.04, 0.06, 0.01, 2}},
        // The range chart's minutes: whole numbers even when there are none at all.
        {0, 0, 6, 1, {-1, 1, 1, 0}},
        {0, 3, 6, 1, {0, 3, 1, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Value_Scale s = Nice_Scale(c.Low, c.High, c.Most_Ticks, c.Finest);
        const std::string at = std::to_string(c.Low) + " to " + std::to_string(c.High);
        EXPECT_NEAR(s.Min, c.Expected.Min, 1e-9) << at;
        EXPECT_NEAR(s.Max, c.Expected.Max, 1e-9) << at;
        EXPECT_NEAR(s.Step, c.Expected.Step, 1e-12) << at;
        EXPECT_EQ(s.Decimals, c.Expected.Decimals) << at;
        // These three checks hold for every case whatever the table expects: the scale covers the
        // range, and its tick count stays within Most_Ticks.
        EXPECT_LE(s.Min, c.Low) << at;
        EXPECT_GE(s.Max, c.High) << at;
        EXPECT_LE((s.Max - s.Min) / s.Step + 1, c.Most_Ticks + 1e-6) << at;
    }
}

TEST(Time_Step_Seconds, ThinsTheLabelsToTheRoomThereIs) {
    EXPECT_EQ(Time_Step_Seconds(86400, 13), 7200);
    EXPECT_EQ(Time_Step_Seconds(86400, 5), 21600);
    // 86400 / 21600 + 1 gives 5 labels, one too many; 86400 / 28800 + 1 gives 4.
    EXPECT_EQ(Time_Step_Seconds(86400, 4), 28800) << "00:00, 08:00, 16:00 and 24:00";
    // most_labels is raised to 2, and the day step gives 86400 / 86400 + 1 = 2.
    EXPECT_EQ(Time_Step_Seconds(86400, 1), 86400) << "still the day's two ends";
    // 33 minutes is 1980 seconds: step 60 gives 34 labels and 120 gives 17, while 300 gives 1980 /
    // 300 + 1 = 7, which fits in 8.
    EXPECT_EQ(Time_Step_Seconds(33 * 60, 8), 300);
}

// A time on a January 2013 day, with seconds and zone left at their defaults.
Record_Time At(int day, int hour, int minute) {
    Record_Time t;
    t.Year = 2013;
    t.Month = 1;
    t.Day = static_cast<std::uint8_t>(day);
    t.Hour = static_cast<std::uint8_t>(hour);
    t.Minute = static_cast<std::uint8_t>(minute);
    return t;
}

TEST(Event_Span_On, CutsAnEventAcrossMidnightOnEachDay) {
    Excursion_Event e;
    e.First = At(4, 23, 58);
    e.Last = At(5, 0, 1);
    const Day_Span before = Event_Span_On(e, {2013, 1, 4});
    EXPECT_EQ(before.First_Second, 23 * 3600 + 58 * 60);
    EXPECT_EQ(before.Last_Second, 86400);
    const Day_Span after = Event_Span_On(e, {2013, 1, 5});
    EXPECT_EQ(after.First_Second, 0);
    // The last minute is 00:01, which is 60 seconds, plus 60 to reach its end.
    EXPECT_EQ(after.Last_Second, 120) << "to the end of its last minute";
}

TEST(Range_In_View, OnlyThePointsInView) {
    const std::vector<std::int32_t> seconds = {0, 60, 120, 180};
    const std::vector<float> values = {5, -3, 7, 100};
    EXPECT_EQ(Range_In_View(seconds, values, 30, 150), (std::pair{-3.0f, 7.0f}));
    // No point lies from 61 to 119, so the result is none rather than an empty pair.
    EXPECT_EQ(Range_In_View(seconds, values, 61, 119), std::nullopt);
}

} // namespace
} // namespace tazel
