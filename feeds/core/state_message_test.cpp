#include "cycle_fixture.h"
#include "state_message.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

using testing::Page_Values;

class State_Message_Test : public testing::Cycle_Fixture {
protected:
    std::string After(const Page_Values& values) {
        Tick(values);
        return state.After_Update(last, m);
    }
    State_Message state;
};

const std::string Sample_Readings =
    R"("time":"2013-01-04T14:05:30-06:00","zone":"CST","frequency_hz":59.998,)"
    R"("time_error_s":-0.012,"demand_mw":45123,"capacity_mw":61234,"wind_mw":9876,)"
    R"("wind_percent":21.9,"dc_ties_mw":{"e":-12,"l":0,"n":35,"r":0,"s":-5},"dc_net_mw":18)";

const std::string Sample_Time = R"("page_time":"2013-01-04T14:05:30-06:00")";

TEST_F(State_Message_Test, AProcessedUpdateGivesWhatTheWindowShows) {
    EXPECT_EQ(After({}), "{" + Sample_Readings +
                             R"(,"failed_updates":0,"status":"processed","reason":null,)" +
                             Sample_Time + R"(,"excursion":null})");
}

TEST_F(State_Message_Test, AFailedUpdateKeepsTheLastReadingsWithItsCountAndReason) {
    After({});
    Tick_As_Is(); // the web file as the tick left it: erased
    EXPECT_EQ(state.After_Update(last, m),
              "{" + Sample_Readings +
                  R"(,"failed_updates":1,"status":"failed","reason":"the last fetch brought no )"
                  R"x(page: the web file holds \"ERASED\"",)x" +
                  Sample_Time + R"(,"excursion":null})");
}

TEST_F(State_Message_Test, BeforeAnyProcessedUpdateEveryReadingIsNull) {
    Tick_As_Is(); // no web file yet
    EXPECT_EQ(state.After_Update(last, m),
              R"({"time":null,"zone":null,"frequency_hz":null,"time_error_s":null,)"
              R"("demand_mw":null,"capacity_mw":null,"wind_mw":null,"wind_percent":null,)"
              R"("dc_ties_mw":{"e":null,"l":null,"n":null,"r":null,"s":null},"dc_net_mw":null,)"
              R"("failed_updates":2,"status":"failed","reason":")" +
                  m.Form.Failure_Reason + R"(","page_time":null,"excursion":null})");
}

TEST_F(State_Message_Test, ABoxNotYetWrittenIsNull) {
    // Minute 0 is the minute of the last record at the start, so no record is written and the
    // share and net DC boxes keep their first texts.
    const std::string message = After({.Stamp = "Jan 04 2013 14:00:30 CST"});
    EXPECT_NE(message.find(R"("wind_mw":9876,"wind_percent":null,)"), std::string::npos) << message;
    EXPECT_NE(message.find(R"("dc_net_mw":null,)"), std::string::npos) << message;
}

TEST_F(State_Message_Test, AMonthNotRecognisedHasNoTime) {
    const std::string message = After({.Stamp = "Foo 04 2013 14:05:30 CST"});
    EXPECT_TRUE(message.starts_with(R"({"time":null,"zone":"CST","frequency_hz":59.998,)"))
        << message;
}

TEST(Shown_Number, ReadsWhatTheBoxesShow) {
    struct Case {
        const char* text;
        const char* json; // nullptr: no number
    } cases[] = {
        {"59.998", "59.998"}, {"-0.012", "-0.012"}, {"45123", "45123"}, {"21.9%", "21.9"},
        {"0", "0"},           {"-12", "-12"},       {"1e5", nullptr},   {"FREQ", nullptr},
        {"%", nullptr},       {"", nullptr},        {"NaN", nullptr},   {"Infinity", nullptr},
        {"1.", nullptr},      {".5", nullptr},      {"- 1", nullptr},   {"45,123", nullptr},
    };
    for (const auto& c : cases) {
        const auto number = Shown_Number(c.text);
        EXPECT_EQ(number ? number->dump() : "none", c.json ? c.json : "none") << c.text;
    }
}

TEST(Json_Payload, TheLibrarysOwnTextButForBytesOfNoUtf8) {
    using Json = nlohmann::ordered_json;
    const Json valid = {
        {"zone", "C\xC3\xA9T \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"reason", "quote \" backslash \\ slash / tab \t line\r\n del \x7F <b>&"},
        {"numbers", {59.998, -0.012, 45123, 21.9, 0, -32768, 1e-10, 3.4028234663852886e38}},
        {"flags", {true, false, nullptr}},
        {"nested", {{"C\xC3\xA9T", Json::array()}, {"empty", Json::object()}}},
    };
    // What a dashboard has always been sent for text that is UTF-8.
    EXPECT_EQ(Json_Payload(valid), valid.dump());

    const Json invalid = {{"zone", "C\xE9T"}, {"C\xE9T", {"\xF0\x9F\x98", "\xFF"}}};
    EXPECT_EQ(Json_Payload(invalid),
              R"({"zone":"C\u00e9T","C\u00e9T":["\u00f0\u009f\u0098","\u00ff"]})");
}

} // namespace
} // namespace tazel
