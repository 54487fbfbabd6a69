/*
 * Checks the JSON text by parsing it back with nlohmann::json, once for a built span of two
 * readings on one day and once for an empty builder. The two readings, -12 and 12.5 mHz, fix the
 * expected mean of 0.25, the extremes, the two histogram bins and the hour-14 heatmap cell.
 */
#include "stats_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tazel {
namespace {

// Both records fall on the same day in hour 14, one minute apart, with the builder's options left
// at their defaults.
Span_Stats Two_Minutes() {
    Stats_Builder builder({}, Day_Key{2013, 1, 4}, Day_Key{2013, 1, 4});
    Record_Time t{2013, 1, 4, 14, 5, 30, "CST"};
    builder.Add(t, Minute_Key(t), 59.988f, "59.988");
    t.Minute = 6;
    t.Zone = "C\xe9T"; // not UTF-8: the log's bytes
    builder.Add(t, Minute_Key(t), 60.0125f, "60.0125");
    return std::move(builder).Finish();
}

TEST(Stats_Json, TheKeysAUserReads) {
    const auto json = nlohmann::json::parse(Stats_Json(Two_Minutes()));
    EXPECT_EQ(json["format"], Stats_Json_Format);
    EXPECT_EQ(json["span"]["from"], "2013-01-04");
    EXPECT_EQ(json["span"]["minutes"], 1440);
    EXPECT_EQ(json["span"]["records"], 2);
    const auto& d = json["distribution"];
    EXPECT_EQ(d["count"], 2);
    EXPECT_DOUBLE_EQ(d["mean_mhz"].get<double>(), 0.25);
    EXPECT_EQ(d["lowest"]["mhz"], -12); // whole millihertz as a whole number
    EXPECT_EQ(d["lowest"]["at"], "2013-01-04T14:05:30-06:00");
    EXPECT_DOUBLE_EQ(d["highest"]["mhz"].get<double>(), 12.5);
    ASSERT_EQ(d["percentiles"].size(), 9u);
    EXPECT_EQ(d["percentiles"][0]["percent"], 0.1);
    // With two values, the percentile at index 4 takes the lower one.
    EXPECT_EQ(d["percentiles"][4]["mhz"], -12); // the first of two is the median by rank
    EXPECT_EQ(d["histogram"], nlohmann::json::parse("[[-12,1],[12,1]]"));
    EXPECT_EQ(d["beyond"][0]["count"], 0);
    EXPECT_EQ(json["hour"]["minutes"].size(), 60u);
    EXPECT_EQ(json["hour"]["minutes"][7]["mean_mhz"], nullptr);
    EXPECT_EQ(json["hour"]["steps"].size(), 4u);
    EXPECT_EQ(json["day"]["all"]["count"].size(), 1440u);
    EXPECT_EQ(json["day"]["heatmap"][0]["mean_mhz"][14], 0.25);
    EXPECT_EQ(json["quality"]["recorded_minutes"], 2);
    EXPECT_EQ(json["quality"]["gaps"].size(), 2u);
    EXPECT_EQ(json["days"][0]["day"], "2013-01-04");
    EXPECT_EQ(json["months"][0]["month"], "2013-01");
    EXPECT_EQ(json["months"][0]["largest_step"], nullptr);
}

// An empty builder has no records, so the span dates, mean, extremes and recorded share must all
// come out null, and the percentile list must be empty.
TEST(Stats_Json, NothingRecordedIsNullsNotZeros) {
    const auto json = nlohmann::json::parse(Stats_Json(Stats_Builder().Finish()));
    EXPECT_EQ(json["span"]["from"], nullptr);
    EXPECT_EQ(json["distribution"]["mean_mhz"], nullptr);
    EXPECT_EQ(json["distribution"]["lowest"], nullptr);
    EXPECT_EQ(json["distribution"]["percentiles"].size(), 0u);
    EXPECT_EQ(json["quality"]["recorded_share"], nullptr);
}

} // namespace
} // namespace tazel
