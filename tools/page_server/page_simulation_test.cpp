/*
 * Each test builds pages or readings from a fixed time and seed and checks them against what the
 * monitor needs: the layout of the reference page, the number forms of the value cells, one page
 * per minute and seed, a clock that rolls over day, month and year ends, plausible readings over a
 * week in each season, and strict parsing of civil times. The helpers pull text out of a page the
 * way the monitor does: cut it into CR LF lines, take a value cell or the stamp, or mask both so
 * only the layout is left to compare.
 */
#include "page_simulation.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace tazel {
namespace {

// The page the monitor was written against, line for line. A simulated page must match it
// everywhere except the timestamp and the values.
constexpr std::string_view Reference_Page =
    "<html>\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"refresh\" content=\"60\">\r\n"
    "<title>Real-Time System Conditions</title>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<table class=\"conditions\">\r\n"
    "<tr><td class=\"stamp\">Last Updated Jan 04 2013 14:05:30 CST</td></tr>\r\n"
    "<tr><th class=\"section\">Frequency</th></tr>\r\n"
    "<tr><td class=\"label\">Current Frequency</td>\r\n"
    "<td class=\"valueClassBold\" >59.998</td></tr>\r\n"
    "<tr><td class=\"label\">Instantaneous Time Error</td>\r\n"
    "<td class=\"valueClassBold\" >-0.012</td></tr>\r\n"
    "<tr><th class=\"section\">Real-Time Data</th></tr>\r\n"
    "<tr><td class=\"label\">Actual System Demand</td>\r\n"
    "<td class=\"valueClassBold\" >45,123</td></tr>\r\n"
    "<tr><td class=\"label\">Total System Capacity (not including reserves)</td>\r\n"
    "<td class=\"valueClassBold\" >61234</td></tr>\r\n"
    "<tr><td class=\"label\">Total Wind Output</td>\r\n"
    "<td class=\"valueClassBold\" >9876</td></tr>\r\n"
    "<tr><th class=\"section\">DC Tie Flows</th></tr>\r\n"
    "<tr><td class=\"label\">DC_E (East)</td>\r\n"
    "<td class=\"valueClassBold\" >-12</td></tr>\r\n"
    "<tr><td class=\"label\">DC_L (Laredo VFT)</td>\r\n"
    "<td class=\"valueClassBold\" >0</td></tr>\r\n"
    "<tr><td class=\"label\">DC_N (North)</td>\r\n"
    "<td class=\"valueClassBold\" >35</td></tr>\r\n"
    "<tr><td class=\"label\">DC_R (Railroad)</td>\r\n"
    "<td class=\"valueClassBold\" >0</td></tr>\r\n"
    "<tr><td class=\"label\">DC_S (Eagle Pass)</td>\r\n"
    "<td class=\"valueClassBold\" >-5</td></tr>\r\n"
    "</table>\r\n"
    "</body>\r\n"
    "</html>\r\n";

// Puts a fixed text in place of every value cell and the stamp, so two masked pages are equal
// exactly when they differ only in those texts; each `[^<]*<` ends at the first '<', so one match
// covers one cell.
std::string Mask_Readings(std::string_view page) {
    static const std::regex value(R"(valueClassBold" >[^<]*<)");
    static const std::regex stamp(R"(Last Updated [^<]*<)");
    std::string masked = std::regex_replace(std::string(page), value, "valueClassBold\" >V<");
    return std::regex_replace(masked, stamp, "Last Updated T<");
}

// Splits at CR LF only, so a bare LF stays inside a line; a page that ends in CR LF gives no empty
// last line, and a tail without one is kept as the last line.
std::vector<std::string> Lines(std::string_view page) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = page.find("\r\n", start)) != std::string_view::npos;
         start = end + 2)
        lines.emplace_back(page.substr(start, end - start));
    if (start < page.size())
        lines.emplace_back(page.substr(start));
    return lines;
}

// The value text the monitor takes from a value line: after the 9 letters of "ClassBold" and the
// 3 characters that follow them, up to the next "<".
std::string Value_Text(const std::string& value_line) {
    // The line must hold "ClassBold": the value starts 12 characters after it, past `ClassBold"
    // >`; for `<td class="valueClassBold" >59.998</td></tr>` this gives "59.998".
    std::size_t b = value_line.find("ClassBold") + 12;
    return value_line.substr(b, value_line.find('<', b) - b);
}

std::string Stamp_Text(const std::string& page) {
    std::smatch match;
    // EXPECT, not ASSERT: with no stamp the test goes on, and the unmatched group gives an empty
    // string.
    EXPECT_TRUE(std::regex_search(page, match, std::regex("Last Updated ([^<]*)<")));
    return match[1];
}

// The masks' `[^<]*` would also swallow a CR LF inside a value or the stamp, so the line count and
// the CR and LF counts are checked as well.
TEST(Simulated_Page, Has_The_Reference_Layout_With_CR_LF_Line_Ends) {
    for (std::uint64_t seed : {1u, 99u}) {
        for (std::int64_t t :
             {Civil_Epoch_Seconds(2013, 1, 4, 14, 5, 30), Civil_Epoch_Seconds(2024, 7, 15, 4, 0, 0),
              Civil_Epoch_Seconds(1999, 12, 31, 23, 59, 59)}) {
            std::string page = Simulated_Page(t, seed);
            SCOPED_TRACE(page);
            EXPECT_EQ(Mask_Readings(page), Mask_Readings(Reference_Page));
            EXPECT_EQ(std::count(page.begin(), page.end(), '\n'),
                      std::count(page.begin(), page.end(), '\r'));
            EXPECT_EQ(Lines(page).size(), Lines(Reference_Page).size());
        }
    }
}

TEST(Simulated_Page, Shows_The_Minute_Readings_In_The_Page_Number_Forms) {
    const std::int64_t t = Civil_Epoch_Seconds(2013, 1, 4, 14, 5, 30);
    Minute_Readings r = Simulated_Readings(Simulated_Minute(t), 3);
    std::vector<std::string> lines = Lines(Simulated_Page(t, 3));

    struct Row {
        int value_line;
        std::string form;
        int expected;
    };
    // Line places count from 0 in Lines(page): the value line comes right after its label line,
    // e.g. 10 for the frequency. After ',' and '.' are dropped the text equals the raw reading:
    // "59.998" gives 59998, "-0.012" gives -12, "45,123" gives 45123.
    const Row rows[] = {
        {10, R"(\d\d\.\d{3})", r.Frequency_Millihertz},
        {12, R"(-?\d\.\d{3})", r.Time_Error_Milliseconds},
        {15, R"(\d\d,\d{3})", r.Demand_MW},
        {17, R"(\d{5})", r.Capacity_MW},
        {19, R"(\d{1,5})", r.Wind_MW},
        {22, R"(-?\d{1,3})", r.DC_E},
        {24, R"(-?\d{1,3})", r.DC_L},
        {26, R"(-?\d{1,3})", r.DC_N},
        {28, R"(-?\d{1,3})", r.DC_R},
        {30, R"(-?\d{1,3})", r.DC_S},
    };
    for (const Row& row : rows) {
        std::string text = Value_Text(lines[row.value_line]);
        SCOPED_TRACE(lines[row.value_line]);
        EXPECT_TRUE(std::regex_match(text, std::regex(row.form)));
        std::erase(text, ',');
        std::erase(text, '.');
        EXPECT_EQ(std::stoi(text), row.expected);
    }
}

// Each second of the minute must give the page of its first second, a different seed must change
// the page, and over a day each minute must differ from the next in some reading.
TEST(Simulated_Page, Same_Minute_And_Seed_Give_The_Same_Page_And_Each_Minute_Another) {
    const std::int64_t minute = Simulated_Minute(Civil_Epoch_Seconds(2013, 6, 1, 0, 0, 0));
    for (int second = 1; second < 60; ++second)
        EXPECT_EQ(Simulated_Page(minute * 60 + second, 5), Simulated_Page(minute * 60, 5));
    EXPECT_NE(Simulated_Page(minute * 60, 5), Simulated_Page(minute * 60, 6));

    // Stamp_Second is zeroed, because a different stamp second alone would make two minutes differ
    // even when their readings are the same.
    auto without_stamp = [](Minute_Readings r) {
        r.Stamp_Second = 0;
        return r;
    };
    for (int i = 0; i < 1440; ++i)
        ASSERT_NE(without_stamp(Simulated_Readings(minute + i, 5)),
                  without_stamp(Simulated_Readings(minute + i + 1, 5)))
            << "minute " << i;
}

TEST(Simulated_Page, Timestamp_Follows_The_Clock_Across_Midnight_Month_And_Year_Ends) {
    struct Case {
        std::int64_t t;
        std::string before, after; // date and HH:MM of t and of one minute later
    };
    // The cases cover a day end, a year end, Feb 28 in a leap year and in a common year, and the
    // zero padding of a one-digit hour and minute; each is checked at t and one minute later.
    const Case cases[] = {
        {Civil_Epoch_Seconds(2013, 1, 4, 23, 59, 0), "Jan 04 2013 23:59", "Jan 05 2013 00:00"},
        {Civil_Epoch_Seconds(2013, 12, 31, 23, 59, 59), "Dec 31 2013 23:59", "Jan 01 2014 00:00"},
        {Civil_Epoch_Seconds(2016, 2, 28, 23, 59, 30), "Feb 28 2016 23:59", "Feb 29 2016 00:00"},
        {Civil_Epoch_Seconds(2015, 2, 28, 23, 59, 30), "Feb 28 2015 23:59", "Mar 01 2015 00:00"},
        {Civil_Epoch_Seconds(2013, 9, 30, 9, 9, 0), "Sep 30 2013 09:09", "Sep 30 2013 09:10"},
    };
    // The seconds on the page come from Stamp_Second, not from t: at 23:59:59 the stamp may show
    // any second of that minute, so only the date and HH:MM are compared with the text.
    const std::regex stamp(R"([A-Z][a-z]{2} \d\d \d{4} \d\d:\d\d:(\d\d) CST)");
    for (const Case& c : cases) {
        for (auto [t, expected] : {std::pair{c.t, c.before}, std::pair{c.t + 60, c.after}}) {
            std::string text = Stamp_Text(Simulated_Page(t, 1));
            SCOPED_TRACE(text);
            std::smatch match;
            ASSERT_TRUE(std::regex_match(text, match, stamp));
            EXPECT_EQ(text.substr(0, expected.size()), expected);
            EXPECT_EQ(std::stoi(match[1]), Simulated_Readings(Simulated_Minute(t), 1).Stamp_Second);
        }
    }
}

// A week in each season: the values stay where a grid keeps them, and the events the monitor
// watches for (frequency excursions, a high wind share) happen, but not all the time.
TEST(Simulated_Readings, Stay_Plausible_Over_A_Week_In_Each_Season) {
    // Four weeks of 7 * 1440 minutes give 40320 minutes and 672 hours, so the bounds below ask for
    // between 336 and 6720 frequency excursions, more than 4032 minutes with a wind share above 20
    // %, and between 806 and 20160 above 25 %.
    int minutes = 0, excursions = 0, share_above_20 = 0, share_above_25 = 0;
    for (unsigned month : {1u, 4u, 7u, 10u}) {
        const std::int64_t first = Simulated_Minute(Civil_Epoch_Seconds(2013, month, 1, 0, 0, 0));
        // Extremes start at 0, so the checks after the week need each DC tie and the time error to
        // go strictly below and above zero at some minute.
        int min_dc[5] = {}, max_dc[5] = {}, min_time_error = 0, max_time_error = 0;
        double demand_at_4 = 0, demand_at_16 = 0;
        for (std::int64_t m = first; m < first + 7 * 1440; ++m) {
            Minute_Readings r = Simulated_Readings(m, 1);
            SCOPED_TRACE(::testing::Message() << "month " << month << " minute " << m - first);
            ++minutes;
            ASSERT_GE(r.Frequency_Millihertz, 59850);
            ASSERT_LE(r.Frequency_Millihertz, 60150);
            excursions += r.Frequency_Millihertz < 59950 || r.Frequency_Millihertz > 60050;
            ASSERT_LT(std::abs(r.Time_Error_Milliseconds), 5000);
            ASSERT_GE(r.Demand_MW, 20000);
            ASSERT_LT(r.Demand_MW, 80000);
            ASSERT_GT(r.Capacity_MW, r.Demand_MW);
            ASSERT_GE(r.Wind_MW, 0);
            ASSERT_LE(r.Wind_MW, 21000);
            // Share in percent of demand; demand has already been asserted to be at least 20000,
            // so this never divides by zero.
            double share = 100.0 * r.Wind_MW / r.Demand_MW;
            share_above_20 += share > 20;
            share_above_25 += share > 25;
            int dc[5] = {r.DC_E, r.DC_L, r.DC_N, r.DC_R, r.DC_S};
            for (int i = 0; i < 5; ++i) {
                ASSERT_LT(std::abs(dc[i]), 1000);
                min_dc[i] = std::min(min_dc[i], dc[i]);
                max_dc[i] = std::max(max_dc[i], dc[i]);
            }
            ASSERT_GE(r.Stamp_Second, 0);
            ASSERT_LT(r.Stamp_Second, 60);
            min_time_error = std::min(min_time_error, r.Time_Error_Milliseconds);
            max_time_error = std::max(max_time_error, r.Time_Error_Milliseconds);
            // `first` is midnight on the 1st, so this is the minute of the day; the two sums add
            // seven daily readings each, and 16:00 must beat 04:00 by 35000 MW in all, 5000 a day
            // on average.
            std::int64_t minute_of_day = (m - first) % 1440;
            demand_at_4 += minute_of_day == 4 * 60 ? r.Demand_MW : 0;
            demand_at_16 += minute_of_day == 16 * 60 ? r.Demand_MW : 0;
        }
        SCOPED_TRACE(::testing::Message() << "month " << month);
        for (int i = 0; i < 5; ++i) {
            EXPECT_LT(min_dc[i], 0) << "tie " << i;
            EXPECT_GT(max_dc[i], 0) << "tie " << i;
        }
        EXPECT_LT(min_time_error, 0);
        EXPECT_GT(max_time_error, 0);
        EXPECT_GT(demand_at_16, demand_at_4 + 7 * 5000.0) << "no daily demand curve";
    }
    const double hours = minutes / 60.0;
    EXPECT_GT(excursions / hours, 0.5);
    EXPECT_LT(excursions / hours, 10.0);
    EXPECT_GT(share_above_20, minutes / 10);
    EXPECT_GT(share_above_25, minutes / 50);
    EXPECT_LT(share_above_25, minutes / 2);
}

TEST(Parse_Civil_Time, Takes_Only_Valid_Dates_In_The_One_Form) {
    // The valid cases include the epoch itself and the last second of a leap day; the bad ones are
    // an empty text, a missing time or seconds, Feb 29 in a common year, month 13, hour 24, minute
    // 60, trailing text and wrong separators.
    EXPECT_EQ(Parse_Civil_Time("1970-01-01 00:00:00"), 0);
    EXPECT_EQ(Parse_Civil_Time("2013-01-04 14:05:30"), Civil_Epoch_Seconds(2013, 1, 4, 14, 5, 30));
    EXPECT_EQ(Parse_Civil_Time("2016-02-29 23:59:59"),
              Civil_Epoch_Seconds(2016, 3, 1, 0, 0, 0) - 1);
    for (const char* bad : {"", "2013-01-04", "2013-01-04 14:05", "2013-02-29 00:00:00",
                            "2013-13-01 00:00:00", "2013-01-04 24:00:00", "2013-01-04 14:60:00",
                            "2013-01-04 14:05:30 CST", "2013/01/04 14:05:30"})
        EXPECT_EQ(Parse_Civil_Time(bad), std::nullopt) << bad;
}

} // namespace
} // namespace tazel
