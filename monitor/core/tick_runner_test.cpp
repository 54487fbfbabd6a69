#include "cycle_fixture.h"
#include "cycle_run.h"
#include "tick_runner.h"

#include <vector>

namespace tazel {
namespace {

using testing::Cycle_Fixture;
using testing::Page;
using testing::Stamped;

class Tick_Runner_Test : public Cycle_Fixture {
protected:
    Tick_Runner_Test() {
        runner.Listen([this](const Tick_Outcome& tick, const std::vector<Notice_Change>&) {
            heard.push_back(tick);
        });
    }
    Tick_Outcome Run_On(const std::string& page) {
        Write_Fetched_Web_File(dir.Path(), Url, page);
        return runner.Run();
    }

    Tick_Runner runner{m};
    std::vector<Tick_Outcome> heard;
};

// Each tick says what it did, in the terms its followers need, without a look at the window.
TEST_F(Tick_Runner_Test, EachTickTellsWhatItDid) {
    struct Case {
        const char* what;
        std::string page; // empty: the web file as the last tick left it
        bool processed;
        bool record;
        bool day_changed;
        std::int64_t failed;
        const char* page_time;
    } cases[] = {
        {"no web file yet", "", false, false, false, 2, ""},
        {"the first page: a record and the first day", Page(), true, true, true, 2,
         "Jan 04 2013 14:05:30 CST"},
        {"the same minute again", Page(Stamped("Jan 04 2013 14:05:59 CST")), true, false, false, 2,
         "Jan 04 2013 14:05:59 CST"},
        {"erased: no page this time", "", false, false, false, 3, ""},
        {"no timestamp on the page", "a\r\nb\r\nc\r\nd\r\n", false, false, false, 4, ""},
        {"the next day", Page(Stamped("Jan 05 2013 00:00:30 CST")), true, true, true, 4,
         "Jan 05 2013 00:00:30 CST"},
    };
    long long tick = 0;
    for (const auto& c : cases) {
        if (!c.page.empty())
            Write_Fetched_Web_File(dir.Path(), Url, c.page);
        const Tick_Outcome outcome = runner.Run();
        EXPECT_EQ(outcome.Tick, ++tick) << c.what;
        EXPECT_EQ(outcome.Processed, c.processed) << c.what;
        EXPECT_EQ(outcome.Processed, Green()) << c.what;
        EXPECT_EQ(outcome.Reason, m.Form.Failure_Reason) << c.what;
        EXPECT_EQ(outcome.Reason.empty(), c.processed) << c.what;
        EXPECT_EQ(outcome.Record_Written, c.record) << c.what;
        if (c.record) {
            EXPECT_TRUE(Running_Log().ends_with(outcome.Record + "\r\n")) << c.what;
        }
        EXPECT_EQ(outcome.Day_Changed, c.day_changed) << c.what;
        EXPECT_EQ(outcome.Failed_Updates, c.failed) << c.what;
        EXPECT_EQ(outcome.Page_Time, c.page_time) << c.what;
        EXPECT_FALSE(outcome.Stopped) << c.what;
        ASSERT_EQ(heard.size(), static_cast<size_t>(tick));
        EXPECT_EQ(heard.back().Record, outcome.Record) << c.what;
    }
}

// The outcome carries the page's health as the monitor judged it with the tick, the same the
// window's notices show: the feeds report it from the outcome alone.
TEST_F(Tick_Runner_Test, TheOutcomeCarriesThePagesHealth) {
    auto agrees = [this](const Page_Health_State& health) {
        const Page_Health& judged = runner.Health();
        return health.Stale_Source == judged.In_Force(Notice_Kind::Stale_Source) &&
               health.Labels_Missing == judged.In_Force(Notice_Kind::Labels_Missing) &&
               health.Implausible_Reading == judged.In_Force(Notice_Kind::Implausible_Reading);
    };
    const int limit = Ticks_In(Page_Health::Stale_Minutes);
    for (int unchanged = 0; unchanged <= limit; ++unchanged) {
        const Page_Health_State health = Run_On(Page()).Health;
        EXPECT_EQ(health.Unchanged_Updates, unchanged);
        EXPECT_EQ(health.Stale_Source, unchanged >= limit) << unchanged;
        EXPECT_TRUE(agrees(health)) << unchanged;
    }
    // A failed update says nothing about the page: the health stands as it was.
    const Tick_Outcome failed = runner.Run(); // the web file erased by the last tick
    ASSERT_FALSE(failed.Processed);
    EXPECT_EQ(failed.Health.Unchanged_Updates, limit);
    EXPECT_TRUE(failed.Health.Stale_Source);
    EXPECT_TRUE(agrees(failed.Health));

    testing::Page_Values moved = Stamped("Jan 04 2013 14:06:30 CST");
    moved.Freq = "70.000";
    const Page_Health_State health = Run_On(Page(moved)).Health;
    EXPECT_EQ(health.Unchanged_Updates, 0);
    EXPECT_FALSE(health.Stale_Source);
    EXPECT_TRUE(health.Implausible_Reading);
    EXPECT_FALSE(health.Labels_Missing);
    EXPECT_TRUE(agrees(health));
}

// A stop comes back as the outcome, after what the tick did before it, and still reaches the
// listeners, which end the program.
TEST_F(Tick_Runner_Test, AStopIsAnOutcomeWithWhatCameBefore) {
    m.Form.SUCCESS_Textbox.Text = "many";
    const Tick_Outcome outcome = Run_On("no page");
    ASSERT_TRUE(outcome.Stopped);
    EXPECT_NE(outcome.Stopped->find("'many' is not a whole number"), std::string::npos);
    EXPECT_FALSE(outcome.Processed);
    EXPECT_EQ(outcome.Reason, "the web file holds 3 lines, fewer than 4");
    EXPECT_FALSE(outcome.Failed_Updates);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard.back().Stopped);
}

// A count the user typed with blanks or a sign is counted on, but shown as no number until a
// failed update writes it anew.
TEST_F(Tick_Runner_Test, TheCountIsWhatTheBoxShows) {
    m.Form.SUCCESS_Textbox.Text = " 7";
    EXPECT_FALSE(Run_On(Page()).Failed_Updates);
    EXPECT_EQ(Run_On("no page").Failed_Updates, 8);
}

} // namespace
} // namespace tazel
