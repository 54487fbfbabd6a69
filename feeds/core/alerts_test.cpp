#include "alerts.h"
#include "page_health.h"
#include "record_time.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// One tick of a sequence: 'p' processed with a new timestamp, 's' processed with the same
// timestamp as the last, 'f' failed; 'L' or 'H' as second letter starts a low or high event
// at the tick's page minute (one page minute per tick).
struct Tick {
    char outcome;
    char event = ' ';
};

std::vector<std::string> Titles(const Alert_Settings& settings, const std::vector<Tick>& ticks) {
    Alert_Rules rules(settings);
    Page_Health health; // the monitor's, which counts how long the page has stood still
    std::vector<std::string> titles;
    int stamp = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        Tick_Outcome tick;
        tick.Processed = ticks[i].outcome != 'f';
        if (ticks[i].outcome == 'p')
            ++stamp;
        tick.Reading.Reading_Text = "stamp " + std::to_string(stamp);
        health.After_Update(tick);
        tick.Health = health.State();
        tick.Reason = "why";
        std::optional<Excursion_Event> started;
        if (ticks[i].event != ' ') {
            started.emplace();
            started->Side = ticks[i].event == 'L' ? Band_Side::Low : Band_Side::High;
            started->First_Minute = static_cast<std::int64_t>(i);
            started->Extreme_Text = "59.940";
        }
        for (const auto& alert : rules.After_Tick(tick, started))
            titles.push_back(std::to_string(i) + " " + alert.Title);
    }
    return titles;
}

std::vector<Tick> Ticks(std::string_view pattern) {
    // "pL p p f" style: ticks separated by blanks.
    std::vector<Tick> ticks;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == ' ')
            continue;
        Tick t{pattern[i]};
        if (i + 1 < pattern.size() && (pattern[i + 1] == 'L' || pattern[i + 1] == 'H'))
            t.event = pattern[++i];
        ticks.push_back(t);
    }
    return ticks;
}

TEST(Alert_Rules, DecideAsTheSettingsSay) {
    const Alert_Settings defaults{true, 10, 10, 5};
    struct Case {
        const char* name;
        Alert_Settings settings;
        const char* ticks;
        std::vector<std::string> titles;
    } cases[] = {
        {"an event start alerts", defaults, "p pL p", {"1 Grid frequency below the band"}},
        {"the same side within the hold-off does not",
         {true, 3, 10, 5},
         "pL p pL p pL",
         {"0 Grid frequency below the band", "4 Grid frequency below the band"}},
        {"each side holds off apart",
         {true, 3, 10, 5},
         "pL pH pL pH",
         {"0 Grid frequency below the band", "1 Grid frequency above the band"}},
        {"a hold-off of 0 alerts every event",
         {true, 0, 10, 5},
         "pH pH",
         {"0 Grid frequency above the band", "1 Grid frequency above the band"}},
        {"failed ticks in a row alert once, then the first processed one",
         {true, 10, 3, 5},
         "p f f f f f p p",
         {"3 Updates failing", "6 Updates processed again"}},
        {"fewer failed ticks than the setting say nothing", {true, 10, 3, 5}, "f f p f f p", {}},
        // 5 minutes are 10 processed updates at 30 s; failed ones in between do not count.
        {"a timestamp standing still alerts once, and again after it moved",
         defaults,
         "p s s s s s s s s s s s p s s s s s s s s f s s",
         {"10 Page not moving", "23 Page not moving"}},
        // The monitor counts; the limit is the alert's own, shorter than the monitor's notice.
        {"a limit of 1 minute is 2 processed updates",
         {true, 10, 10, 1},
         "p s s s p s f s",
         {"2 Page not moving", "7 Page not moving"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Titles(c.settings, Ticks(c.ticks)), c.titles) << c.name;
}

TEST(Alert_Rules, TextsSayWhatHappened) {
    Alert_Rules rules({true, 10, 2, 5});
    Tick_Outcome failed;
    failed.Reason = "the web file holds 1 line, fewer than 4";
    rules.After_Tick(failed, std::nullopt);
    EXPECT_EQ(rules.After_Tick(failed, std::nullopt),
              (std::vector<Alert>{{"Updates failing",
                                   "2 updates in a row have failed; the last: the web file "
                                   "holds 1 line, fewer than 4"}}));
    Excursion_Event event;
    event.Side = Band_Side::High;
    event.First = {2013, 1, 4, 14, 5, 30, "CST"};
    event.Extreme_Text = "60.061";
    Tick_Outcome processed;
    processed.Processed = true;
    EXPECT_EQ(rules.After_Tick(processed, event),
              (std::vector<Alert>{
                  {"Grid frequency above the band", "60.061 Hz at 14:05 CST, at or above 60.05 Hz"},
                  {"Updates processed again", "after 2 failed in a row", true}}));
}

} // namespace
} // namespace tazel
