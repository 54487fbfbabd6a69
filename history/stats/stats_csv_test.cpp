/*
 * Checks the three CSV writers on three records of 2013-01-04, at 14:05, 14:06 and 14:30. It tests
 * the rows each writer returns, the header, the CR LF line ends and sample rows.
 */
#include "stats_csv.h"

#include <gtest/gtest.h>
#include <sstream>

namespace tazel {
namespace {

TEST(Stats_Csv, HeaderRowsAndLineEnds) {
    Stats_Builder builder({}, Day_Key{2013, 1, 4}, Day_Key{2013, 1, 4});
    // 60.0125 is 12.5 mHz above 60 Hz. It lands in bin 12 and shows the profile's mean and
    // extremes with a fraction.
    for (const auto& [minute, text] : {std::pair{5, "59.988"}, {6, "60.0125"}, {30, "60.000"}}) {
        Record_Time t{2013, 1, 4, 14, static_cast<std::uint8_t>(minute), 30, "CST"};
        builder.Add(t, Minute_Key(t), std::stof(text), text);
    }
    const Span_Stats stats = std::move(builder).Finish();

    std::ostringstream histogram;
    EXPECT_EQ(Write_Histogram_Csv(stats, histogram), 3u);
    EXPECT_EQ(histogram.str(), "bin_mhz,count\r\n-12,1\r\n0,1\r\n12,1\r\n");

    std::ostringstream gaps;
    // The gaps are 00:00 to 14:04 (845 minutes), 14:07 to 14:29, and 14:31 to 23:59.
    EXPECT_EQ(Write_Gaps_Csv(stats, gaps), 3u);
    // The header and its CR LF take 19 characters, so searching from 20 finds the end of the first
    // data row.
    EXPECT_EQ(gaps.str().substr(0, gaps.str().find("\r\n", 20) + 2),
              "start,end,minutes\r\n2013-01-04T00:00:00-06:00,2013-01-04T14:04:00-06:00,845\r\n");

    std::ostringstream profile;
    // 60 minutes of the hour plus 1440 for each of the three clock profiles, rows without records
    // included.
    EXPECT_EQ(Write_Profile_Csv(stats, profile), 60u + 3 * 1440u);
    const std::string text = profile.str();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), Profile_Csv_Header);
    EXPECT_NE(text.find("\r\nhour,5,1,-12,-12,-12\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nhour,6,1,12.5,12.5,12.5\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nhour,7,0,,,\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nweekdays,845,1,-12,-12,-12\r\n"), std::string::npos);
}

} // namespace
} // namespace tazel
