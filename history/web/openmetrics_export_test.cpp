#include "openmetrics_export.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace tazel {
namespace {

constexpr const char* Running = "Tazel_System_Conditions_Output.txt";

std::string Rec(const std::string& clock, const std::string& freq, const std::string& zone,
                const std::string& day) {
    return "2013,004,01," + day + "," + clock.substr(0, 2) + "," + clock.substr(3, 2) + ",30," +
           zone + "," + freq + ",-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
}

std::string Export(const std::filesystem::path& dir, std::optional<Day_Key> from = {},
                   std::optional<Day_Key> to = {}) {
    Day_Stream stream(dir);
    std::ostringstream out;
    Write_OpenMetrics(stream, from, to, out);
    return out.str();
}

// Two days; on the second the page's zone changes and one record's instant comes back to one
// already written (14:00 EST is 13:00 CST): it would stop an import, so it is left out.
TEST(OpenMetrics_Export, EachSeriesTogetherInTimeOrderWithTheRecordsTime) {
    testing::Temp_Dir dir;
    dir.Write(Running, "RESTART\r\n" + Rec("23:59", "60.000", "CST", "04") +
                           Rec("13:00", "60.010", "CST", "05") +
                           Rec("14:00", "59.990", "EST", "05") +
                           Rec("13:01", "60.020", "CST", "05"));
    const std::string text = Export(dir.Path());

    // 2013-01-04 23:59:30 CST is 2013-01-05 05:59:30 UTC.
    const std::string frequency = "# TYPE tazel_morvish_frequency_hertz gauge\n"
                                  "# UNIT tazel_morvish_frequency_hertz hertz\n"
                                  "tazel_morvish_frequency_hertz 60 1357365570\n"
                                  "tazel_morvish_frequency_hertz 60.01 1357412430\n"
                                  "tazel_morvish_frequency_hertz 60.02 1357412490\n";
    EXPECT_TRUE(text.starts_with(frequency)) << text;
    EXPECT_TRUE(text.ends_with("tazel_morvish_dc_net_flow_watts 1.8e+07 1357412490\n# EOF\n"))
        << text;
    // One family after the other, each declared once, each tie's samples together.
    size_t last_family = 0;
    std::string previous_series;
    std::set<std::string> families, series_seen;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("# TYPE ")) {
            const std::string family = line.substr(7, line.find(' ', 7) - 7);
            EXPECT_TRUE(families.insert(family).second) << family;
            last_family = families.size();
            continue;
        }
        if (line.starts_with("#"))
            continue;
        const std::string series = line.substr(0, line.find(' '));
        if (series != previous_series) {
            EXPECT_TRUE(series_seen.insert(series).second) << series << " comes back";
        }
        previous_series = series;
    }
    EXPECT_EQ(last_family, 8u);
    EXPECT_EQ(series_seen.size(), 12u);
    EXPECT_NE(text.find("tazel_morvish_dc_tie_flow_watts{tie=\"n\"} 3.5e+07 1357412430\n"),
              std::string::npos);

    // A span without records is the end alone; a span of one day its records alone.
    EXPECT_EQ(Export(dir.Path(), Day_Key{2014, 1, 1}, Day_Key{2014, 1, 2}), "# EOF\n");
    const std::string first_day = Export(dir.Path(), Day_Key{2013, 1, 4}, Day_Key{2013, 1, 4});
    EXPECT_NE(first_day.find("tazel_morvish_frequency_hertz 60 1357365570\n"), std::string::npos);
    EXPECT_EQ(first_day.find("1357412430"), std::string::npos);
}

} // namespace
} // namespace tazel
