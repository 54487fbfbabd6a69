#include "temp_dir.h"
#include "web_json.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tazel {
namespace {

constexpr const char* Running = "Tazel_System_Conditions_Output.txt";

std::string Rec(const std::string& clock, const std::string& freq, const std::string& zone = "CST",
                const std::string& day = "04") {
    return "2013,004,01," + day + "," + clock.substr(0, 2) + "," + clock.substr(3, 2) + ",30," +
           zone + "," + freq + ",-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
}

TEST(Web_Json, Day_Holds_Gaps_Events_And_Latest_Readings) {
    testing::Temp_Dir dir;
    // 14:02 is missing; 14:03 and 14:04 are one low event, still open.
    dir.Write(Running, "RESTART\r\n" + Rec("14:00", "60.000") + Rec("14:01", "60.010") +
                           Rec("14:03", "59.940") + Rec("14:04", "59.930"));
    History history(dir.Path());
    history.Refresh();
    const auto text = Day_Json(history, {2013, 1, 4});
    ASSERT_TRUE(text);
    const auto json = nlohmann::json::parse(*text);
    EXPECT_EQ(json["day"], "2013-01-04");
    EXPECT_EQ(json["running"], true);
    EXPECT_EQ(json["series"]["seconds"], nlohmann::json({50430, 50490, 50610, 50670}));
    EXPECT_EQ(json["series"]["stretch_starts"], nlohmann::json({0, 2}));
    // Singles go out as their shortest text, not as the double nearest to them.
    EXPECT_NE(text->find("[60,60.01,59.94,59.93]"), std::string::npos) << *text;
    EXPECT_EQ(json["latest"]["frequency_hz"], "59.930");
    EXPECT_EQ(json["latest"]["demand_mw"], "45123");
    EXPECT_EQ(json["latest"]["time"]["time"], "2013-01-04T14:04:30-06:00");
    // Beside each text, the plain number the page shows, as the summary shows its figures.
    for (auto [key, plain] : {std::pair{"wind_mw", "9876"}, std::pair{"frequency_hz", "59.930"},
                              std::pair{"time_error_s", "-0.012"}, std::pair{"dc_e_mw", "-12"}}) {
        EXPECT_EQ(json["latest"]["plain"][key], plain) << key;
    }
    EXPECT_EQ(json["latest"]["wind_mw"], "09876");
    // Four minutes of a day are a day recorded in part.
    EXPECT_EQ(json["summary"]["recorded_in_part"], true);
    ASSERT_EQ(json["events"].size(), 1u);
    EXPECT_EQ(json["events"][0]["side"], "low");
    EXPECT_EQ(json["events"][0]["minutes"], 2);
    EXPECT_EQ(json["events"][0]["open"], true);
    EXPECT_EQ(json["summary"]["events_low"], 1);
    EXPECT_EQ(json["summary"]["minutes_outside"], 2);
    EXPECT_EQ(json["summary"]["frequency_hz"]["min"]["text"], "59.930");
    // Shown as the window shows it, the record's own text beside it.
    EXPECT_EQ(json["summary"]["wind_mw"]["max"]["text"], "09876");
    EXPECT_EQ(json["summary"]["wind_mw"]["max"]["plain"], "9876");

    EXPECT_FALSE(Day_Json(history, {2013, 1, 5}));
    const auto days = nlohmann::json::parse(Days_Json(history));
    EXPECT_EQ(days["running_day"], "2013-01-04");
    EXPECT_EQ(days["days"][0]["records"], 4);
    EXPECT_EQ(nlohmann::json::parse(Live_Json(history))["records_total"], 4);
}

TEST(Web_Json, Any_Log_Text_Stays_Valid_Json_That_Cannot_Close_A_Script) {
    const std::string hostile = "</script><b>\"\\\x01\xe9 \xc3\xa9";
    std::string out;
    Append_Json_String(out, hostile);
    EXPECT_EQ(out.find('<'), std::string::npos);
    // A byte of no UTF-8 comes back as the character of its code; UTF-8 comes back as it was.
    EXPECT_EQ(nlohmann::json::parse(out), "</script><b>\"\\\x01\xc3\xa9 \xc3\xa9");
    EXPECT_NE(out.find("\\u00e9 \xc3\xa9"), std::string::npos) << out;
}

TEST(Web_Json, Range_Takes_Open_Ends_As_Every_Day) {
    testing::Temp_Dir dir;
    dir.Write(Running, Rec("23:59", "60.000", "CST", "04") + Rec("00:00", "60.000", "CST", "05"));
    History history(dir.Path());
    history.Refresh();
    struct Case {
        std::optional<Day_Key> From, To;
        size_t Days;
    } cases[] = {
        {{}, {}, 2},
        {Day_Key{2013, 1, 5}, {}, 1},
        {{}, Day_Key{2013, 1, 4}, 1},
        {Day_Key{2013, 1, 6}, {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nlohmann::json::parse(Range_Json(history, c.From, c.To))["days"].size(), c.Days);
}

} // namespace
} // namespace tazel
