#include "cycle_fixture.h"
#include "state_message.h"
#include "tick_runner.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

using testing::Page_Values;

// Ticks as the window's timer does, each outcome handed to the message as the feeds hand it.
class State_Message_Test : public testing::Cycle_Fixture {
protected:
    std::string After(const Page_Values& values) {
        Write_Fetched_Web_File(dir.Path(), Url, testing::Page(values));
        return After_As_Is();
    }
    // On whatever the web file holds: erased, after a tick.
    std::string After_As_Is() {
        last = runner.Run();
        return state.After_Update(last);
    }
    Tick_Runner runner{m};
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
    EXPECT_EQ(After_As_Is(),
              "{" + Sample_Readings +
                  R"(,"failed_updates":1,"status":"failed","reason":"the last fetch brought no )"
                  R"x(page: the web file holds \"ERASED\"",)x" +
                  Sample_Time + R"(,"excursion":null})");
}

TEST_F(State_Message_Test, BeforeAnyProcessedUpdateEveryReadingIsNull) {
    const std::string message = After_As_Is(); // no web file yet
    EXPECT_EQ(message,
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

// "stale" is the monitor's judgement, the one its tooltip's notice shows: the message turns
// stale on the tick the notice starts and back when the page moves.
TEST_F(State_Message_Test, StaleIsWhenTheMonitorsNoticeIsInForce) {
    const int limit = Ticks_In(Page_Health::Stale_Minutes);
    for (int tick = 0; tick <= limit + 1; ++tick) {
        const std::string message = After({});
        const bool notice = runner.Health().In_Force(Notice_Kind::Stale_Source);
        EXPECT_EQ(notice, tick >= limit) << tick;
        EXPECT_EQ(message.find(R"("status":"stale")") != std::string::npos, notice)
            << tick << ": " << message;
    }
    EXPECT_NE(After(testing::At_Minute(6)).find(R"("status":"processed","reason":null)"),
              std::string::npos);
}

// The message reads nothing but the outcome: one made by hand, with no monitor behind it, is
// told whole, and only a processed update is ever "stale", though the health stays stale after
// a failed one.
TEST(State_Message, TheOutcomeAloneMakesTheMessage) {
    Tick_Outcome tick;
    tick.Processed = true;
    tick.Page_Time = "Jan 04 2013 14:05:30 CST";
    tick.Failed_Updates = 3;
    Page_Reading& r = tick.Reading;
    r.IYEAR = 2013;
    r.IMONTH = 1;
    r.IDOM = 4;
    r.IHOUR = 14;
    r.IMIN = 5;
    r.ISEC = 30;
    r.Zone_Text = "CST";
    r.DC_E = -12;
    r.DC_S = 7;
    tick.Shown.Freq = 59.998;
    tick.Shown.Load = std::int64_t{45123};
    const std::string readings =
        R"({"time":"2013-01-04T14:05:30-06:00","zone":"CST","frequency_hz":59.998,)"
        R"("time_error_s":null,"demand_mw":45123,"capacity_mw":null,"wind_mw":null,)"
        R"("wind_percent":null,"dc_ties_mw":{"e":-12,"l":0,"n":0,"r":0,"s":7},"dc_net_mw":null,)"
        R"("failed_updates":3,)";
    const std::string tail = R"("page_time":"2013-01-04T14:05:30-06:00","excursion":null})";
    const std::string stale_reason = "the page's timestamp has stood at Jan 04 2013 14:05:30 CST "
                                     "for 5 minutes of processed updates";

    State_Message state;
    EXPECT_EQ(state.After_Update(tick), readings + R"("status":"processed","reason":null,)" + tail);
    tick.Health.Stale_Source = true;
    EXPECT_EQ(state.After_Update(tick),
              readings + R"("status":"stale","reason":")" + stale_reason + R"(",)" + tail);
    // A failed update keeps the readings above, whatever its own outcome holds.
    Tick_Outcome failed = tick;
    failed.Processed = false;
    failed.Reason = "why";
    failed.Shown = {};
    failed.Reading = {};
    EXPECT_EQ(state.After_Update(failed), readings + R"("status":"failed","reason":"why",)" + tail);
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
