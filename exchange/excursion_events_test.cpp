/*
 * Tests the excursion tracker with real record lines built from a clock time and a frequency, fed
 * in time order. Events_Of turns each event that ends, then any still open at Finish, into one
 * string, and the table checks how runs form and break. The second test checks which steps report
 * an end, a start or both.
 */
#include "excursion_events.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

// "MM-DD HH:MM" and a frequency as a record line writes them, in 2013, CST.
struct Minute {
    const char* when;
    const char* freq;
};

// Builds the line in the caller's `line` from `when`, taking month, day, hour and minute at
// offsets 0, 3, 6 and 9, and the frequency. It fails the test unless the line reads as a record.
Record Make_Record(const Minute& m, std::string& line) {
    const std::string when = m.when;
    line = "2013,000," + when.substr(0, 2) + "," + when.substr(3, 2) + "," + when.substr(6, 2) +
           "," + when.substr(9, 2) + ",30,CST," + m.freq +
           ",0.000,45000,60000,09000,20.0,0,0,0,0,0,0";
    Record r;
    EXPECT_EQ(Read_Log_Line(line, r), Line_Kind::Record) << line;
    return r;
}

// An event as "side first..last minutes extreme@time", e.g. "low 01-04 14:05..01-04 14:07 3
// 59.900@14:06".
std::string Describe(const Excursion_Event& e) {
    auto when = [](const Record_Time& t) {
        return Day_Text(Day_Of(t)).substr(5) + " " + Clock_Text(t);
    };
    return std::string(Side_Text(e.Side)) + " " + when(e.First) + ".." + when(e.Last) + " " +
           std::to_string(e.Minutes) + " " + e.Extreme_Text + "@" + Clock_Text(e.Extreme_At);
}

std::vector<std::string> Events_Of(const std::vector<Minute>& minutes) {
    Excursion_Tracker tracker;
    std::vector<std::string> events;
    std::string line;
    for (const auto& m : minutes) {
        if (tracker.Add(Make_Record(m, line)).Ended)
            events.push_back(Describe(tracker.Ended()));
    }
    if (auto open = tracker.Finish())
        events.push_back(Describe(*open));
    return events;
}

// In "a run, extreme first reached", 59.900 comes at 14:06 and again at 14:08, and the event keeps
// 14:06 because only a strictly lower value replaces it. Then 59.951 at 14:09 is inside the band
// and ends the run at four minutes.
TEST(Excursion_Events, RunsOfMinutesOutsideTheBandOnOneSide) {
    struct Case {
        const char* name;
        std::vector<Minute> minutes;
        std::vector<std::string> events;
    } cases[] = {
        {"none", {{"01-04 14:05", "60.000"}, {"01-04 14:06", "59.951"}}, {}},
        {"one minute",
         {{"01-04 14:05", "60.000"}, {"01-04 14:06", "59.940"}, {"01-04 14:07", "60.000"}},
         {"low 01-04 14:06..01-04 14:06 1 59.940@14:06"}},
        {"a run, extreme first reached",
         {{"01-04 14:05", "59.950"},
          {"01-04 14:06", "59.900"},
          {"01-04 14:07", "59.930"},
          {"01-04 14:08", "59.900"},
          {"01-04 14:09", "59.951"}},
         {"low 01-04 14:05..01-04 14:08 4 59.900@14:06"}},
        {"a high run",
         {{"01-04 14:05", "60.050"}, {"01-04 14:06", "60.120"}, {"01-04 14:07", "60.000"}},
         {"high 01-04 14:05..01-04 14:06 2 60.120@14:06"}},
        {"a side switch ends one and starts another",
         {{"01-04 14:05", "59.940"}, {"01-04 14:06", "60.060"}, {"01-04 14:07", "60.070"}},
         {"low 01-04 14:05..01-04 14:05 1 59.940@14:05",
          "high 01-04 14:06..01-04 14:07 2 60.070@14:07"}},
        {"a missing minute ends it",
         {{"01-04 14:05", "59.940"}, {"01-04 14:07", "59.930"}},
         {"low 01-04 14:05..01-04 14:05 1 59.940@14:05",
          "low 01-04 14:07..01-04 14:07 1 59.930@14:07"}},
        {"exactly on the edges is outside, a thousandth inside is not",
         {{"01-04 14:05", "59.950"},
          {"01-04 14:06", "59.951"},
          {"01-04 14:07", "60.050"},
          {"01-04 14:08", "60.049"}},
         {"low 01-04 14:05..01-04 14:05 1 59.950@14:05",
          "high 01-04 14:07..01-04 14:07 1 60.050@14:07"}},
        {"across midnight is one event",
         {{"01-04 23:58", "60.000"},
          {"01-04 23:59", "59.940"},
          {"01-05 00:00", "59.920"},
          {"01-05 00:01", "59.945"},
          {"01-05 00:02", "60.000"}},
         {"low 01-04 23:59..01-05 00:01 3 59.920@00:00"}},
        {"a zero frequency is a low excursion",
         {{"01-04 14:05", "00.000"}},
         {"low 01-04 14:05..01-04 14:05 1 00.000@14:05"}},
        {"a minute out of order changes nothing",
         {{"01-04 14:05", "59.940"}, {"01-04 14:04", "60.000"}, {"01-04 14:06", "59.930"}},
         {"low 01-04 14:05..01-04 14:06 2 59.930@14:06"}},
        {"still open where the records stop",
         {{"01-04 14:05", "60.000"}, {"01-04 14:06", "60.100"}},
         {"high 01-04 14:06..01-04 14:06 1 60.100@14:06"}},
    };
    // In "a minute out of order", 14:04 after 14:05 is skipped, so 14:06 still follows 14:05 and
    // the run counts two minutes.
    for (const auto& c : cases)
        EXPECT_EQ(Events_Of(c.minutes), c.events) << c.name;
}

// The feeds publish exactly these two moments, as the minutes come.
TEST(Excursion_Events, SaysWhenAnEventStartsAndWhenItEnds) {
    const std::vector<Minute> minutes = {
        {"01-04 14:05", "60.000"}, {"01-04 14:06", "59.940"}, {"01-04 14:07", "59.930"},
        {"01-04 14:08", "60.060"}, {"01-04 14:09", "60.000"},
    };
    // 14:06 starts a low run and 14:07 extends it. 14:08 is high, so it ends the low run and
    // starts a high one in one step, and 14:09 back in the band ends that.
    const char* expected[] = {"", "started", "", "ended started", "ended"};
    Excursion_Tracker tracker;
    std::string line;
    for (size_t i = 0; i < minutes.size(); ++i) {
        const auto step = tracker.Add(Make_Record(minutes[i], line));
        std::string said = step.Ended ? "ended" : "";
        if (step.Started)
            said += said.empty() ? "started" : " started";
        EXPECT_EQ(said, expected[i]) << minutes[i].when;
        // After 14:07 the low run is still open and already counts 14:06 and 14:07.
        if (i == 2) {
            EXPECT_EQ(tracker.Open()->Minutes, 2) << "the open event as far as it goes";
        }
    }
    // The last step ended the high run and started nothing, so nothing is open.
    EXPECT_FALSE(tracker.Open());
}

} // namespace
} // namespace tazel
