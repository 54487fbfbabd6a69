/*
 * Drives a simulated monitor one tick per minute and checks the excursion messages the follower
 * produces. The tests cover an event's start and end, a side change that ends one event before
 * starting the next, a restart primed from the running log that continues an event, and a repeated
 * minute that yields nothing.
 */
#include "cycle_run.h"
#include "excursion_message.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

using testing::Stamped;

// One tick per minute from 14:05, with the given frequencies; the messages told, in order.
std::vector<std::string> Messages(testing::Cycle_Run& run, Excursion_Follower& follower,
                                  const std::vector<std::string>& freqs, int first_minute = 5) {
    std::vector<std::string> messages;
    for (size_t i = 0; i < freqs.size(); ++i) {
        char stamp[40];
        // Each tick gets its own minute at :30 seconds, so every update carries a new time stamp
        // and writes a record.
        std::snprintf(stamp, sizeof stamp, "Jan 04 2013 14:%02d:30 CST",
                      first_minute + static_cast<int>(i));
        auto values = Stamped(stamp);
        values.Freq = freqs[i];
        run.Tick(values);
        const auto step = follower.After_Update(run.last);
        // Ended is pushed before Started, the same order Feeds publishes them in.
        if (step.Ended)
            messages.push_back(Excursion_Payload(*step.Ended, true));
        if (step.Started)
            messages.push_back(Excursion_Payload(*step.Started, false));
    }
    return messages;
}

TEST(Excursion_Message, AnEventIsToldWhenItStartsAndWhenItEnds) {
    testing::Cycle_Run run;
    Excursion_Follower follower;
    // 59.940, 59.930 and 59.945 are low. The start comes at 14:06 with minutes 1. The end comes
    // with 60.010 at 14:09, but its end time is 14:08:30, the last low record, and its extreme is
    // 59.93 at 14:07.
    EXPECT_EQ(Messages(run, follower, {"60.000", "59.940", "59.930", "59.945", "60.010"}),
              (std::vector<std::string>{
                  R"({"event":"start","side":"low","start":"2013-01-04T14:06:30-06:00",)"
                  R"("end":null,"minutes":1,"extreme_hz":59.94,)"
                  R"("extreme_time":"2013-01-04T14:06:30-06:00","event_type":"start"})",
                  R"({"event":"end","side":"low","start":"2013-01-04T14:06:30-06:00",)"
                  R"("end":"2013-01-04T14:08:30-06:00","minutes":3,"extreme_hz":59.93,)"
                  R"("extreme_time":"2013-01-04T14:07:30-06:00","event_type":"end"})",
              }));
}

TEST(Excursion_Message, ASideChangeEndsOneEventBeforeStartingTheNext) {
    testing::Cycle_Run run;
    Excursion_Follower follower;
    // 59.940 starts a low event, then 60.060 both ends it and starts a high one, giving start,
    // end, start.
    const auto messages = Messages(run, follower, {"59.940", "60.060"});
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[1].find(R"("event":"end","side":"low")"), std::string::npos);
    EXPECT_NE(messages[2].find(R"("event":"start","side":"high")"), std::string::npos);
}

TEST(Excursion_Message, AnEventUnderWayAtARestartGoesOn) {
    testing::Cycle_Run run;
    {
        Excursion_Follower before;
        // Two low minutes, 14:05 and 14:06, start one event, so only its start is told.
        EXPECT_EQ(Messages(run, before, {"59.940", "59.930"}).size(), 1u);
    }
    // A new monitor in the same directory reads the running log first.
    Monitor again(run.m.Work_Dir, [] {});
    again.Form.Morvish_URL_Textbox.Text = "u";
    std::vector<std::string> lines;
    Read_Lines(run.m.Work_Dir / Running_Log_Name, lines);
    Excursion_Follower after;
    // Without Prime, the 14:07 low record would start a new event; primed with the log, it extends
    // the one begun at 14:05.
    after.Prime(lines);
    auto values = Stamped("Jan 04 2013 14:07:30 CST");
    values.Freq = "59.920";
    Write_Fetched_Web_File(again.Work_Dir, "u", testing::Page(values));
    const auto step = after.After_Update(Timer1_Timer(again));
    EXPECT_FALSE(step.Started);
    EXPECT_FALSE(step.Ended);
}

TEST(Excursion_Message, AnUpdateThatWritesNoRecordTellsNothing) {
    testing::Cycle_Run run;
    Excursion_Follower follower;
    // The same minute twice: the second update writes no record.
    auto values = Stamped("Jan 04 2013 14:05:30 CST");
    values.Freq = "59.940";
    run.Tick(values);
    // The first tick starts an event, which shows the follower sees records before the repeat is
    // checked.
    EXPECT_TRUE(follower.After_Update(run.last).Started);
    run.Tick(values);
    const auto step = follower.After_Update(run.last);
    EXPECT_FALSE(step.Started || step.Ended);
}

} // namespace
} // namespace tazel
