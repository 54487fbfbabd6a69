#include "cycle_fixture.h"
#include "http_client.h"
#include "metrics_server.h"
#include "monitor_metrics.h"
#include "mqtt_broker.h"
#include "tick_runner.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

using testing::Http_Get;

class Monitor_Metrics_Cycle : public testing::Cycle_Fixture {
protected:
    Tick_Runner runner{m};
    Monitor_Metrics metrics{"1.2.3"};
    double clock = 1'700'000'000;

    void Run() {
        const Tick_Outcome tick = runner.Run();
        ASSERT_FALSE(tick.Stopped);
        clock += 30;
        metrics.After_Tick(tick, m.Reading, runner.Health(), clock);
    }
    void Run(const std::string& page) {
        Write_Fetched_Web_File(dir.Path(), Url, page);
        Run();
    }
    bool Has(const std::string& line) const {
        return ("\n" + metrics.Text()).find("\n" + line + "\n") != std::string::npos;
    }
};

TEST_F(Monitor_Metrics_Cycle, BeforeAnyTickEverySeriesButTheTimesIsThereAtZero) {
    EXPECT_TRUE(Has("tazel_morvish_build_info{version=\"1.2.3\"} 1"));
    EXPECT_TRUE(Has("tazel_morvish_monitor_updates_processed_total 0"));
    for (const char* reason :
         {"no_page", "fetch_failed", "page_unreadable", "labels_missing", "other"})
        EXPECT_TRUE(Has(std::string("tazel_morvish_monitor_updates_failed_total{reason=\"") +
                        reason + "\"} 0"))
            << reason;
    EXPECT_TRUE(Has("tazel_morvish_monitor_notice{kind=\"stale_source\"} 0"));
    // A time of 0 would read as 1970: an alert on the page's age would fire at once.
    EXPECT_EQ(metrics.Text().find("timestamp_seconds "), std::string::npos);
}

TEST_F(Monitor_Metrics_Cycle, CountsEachUpdateUnderItsClassAndKeepsTheTimes) {
    Run(); // no web file yet: no page
    Run(); // the tick erased it: the fetcher brought nothing
    Run(testing::Page(testing::At_Minute(5)));
    std::string no_label = testing::Page(testing::At_Minute(6));
    no_label.replace(no_label.find("Total Wind Output"), 17, "Total Wind Outpt");
    Run(no_label); // processed, with a notice
    std::string no_stamp = testing::Page(testing::At_Minute(7));
    no_stamp.replace(no_stamp.find("Last Updated"), 12, "Last updated");
    Run(no_stamp);

    EXPECT_TRUE(Has("tazel_morvish_monitor_updates_processed_total 2")) << metrics.Text();
    EXPECT_TRUE(Has("tazel_morvish_monitor_updates_failed_total{reason=\"no_page\"} 1"));
    EXPECT_TRUE(Has("tazel_morvish_monitor_updates_failed_total{reason=\"fetch_failed\"} 1"));
    EXPECT_TRUE(Has("tazel_morvish_monitor_updates_failed_total{reason=\"labels_missing\"} 1"));
    EXPECT_TRUE(Has("tazel_morvish_monitor_updates_failed_total{reason=\"other\"} 0"));
    EXPECT_TRUE(Has("tazel_morvish_monitor_last_update_timestamp_seconds 1700000150"));
    EXPECT_TRUE(Has("tazel_morvish_monitor_last_processed_timestamp_seconds 1700000120"));
    // Jan 04 2013 14:06:30 CST is 20:06:30 UTC; the update without a stamp leaves it standing.
    EXPECT_TRUE(Has("tazel_morvish_monitor_page_timestamp_seconds 1357329990"));
    // A failed update says nothing of the page, so the notice of the one before stands.
    EXPECT_TRUE(Has("tazel_morvish_monitor_notice{kind=\"labels_missing\"} 1"));
    EXPECT_TRUE(Has("tazel_morvish_monitor_notice{kind=\"implausible_reading\"} 0"));

    Run(testing::Page(testing::At_Minute(8)));
    EXPECT_TRUE(Has("tazel_morvish_monitor_notice{kind=\"labels_missing\"} 0"));
}

// Absent until a fetch has finished: a 0 would read as a fetch that took no time.
TEST_F(Monitor_Metrics_Cycle, TheFetchDurationIsThereOnceAFetchHasFinished) {
    Run();
    EXPECT_EQ(metrics.Text().find("tazel_morvish_monitor_fetch_duration_seconds"),
              std::string::npos);
    metrics.Set_Fetch_Duration(2.5);
    EXPECT_TRUE(Has("tazel_morvish_monitor_fetch_duration_seconds 2.5")) << metrics.Text();
}

TEST(Metrics_Server, AnswersWithTheTextLastPublishedAndNothingElse) {
    const int port = testing::Free_Port();
    std::string why;
    auto server = Metrics_Server::Start({"127.0.0.1", port}, why);
    ASSERT_TRUE(server) << why;
    server->Publish("a 1\n");
    auto answer = Http_Get(port, "/metrics");
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, "a 1\n");
    EXPECT_EQ(answer.Header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    server->Publish("a 2\n");
    EXPECT_EQ(Http_Get(port, "/metrics").Body, "a 2\n");
    EXPECT_EQ(Http_Get(port, "/").Status, 404);
    EXPECT_EQ(Http_Get(port, "/metrics?x").Status, 200); // a query is no other page
    EXPECT_EQ(testing::Http_Exchange(port, "POST /metrics HTTP/1.1\r\nHost: x\r\n"
                                           "Content-Length: 1\r\nConnection: close\r\n\r\nx")
                  .Status,
              405);

    // The port taken: a second server says so rather than serving nothing.
    EXPECT_FALSE(Metrics_Server::Start({"127.0.0.1", port}, why));
    EXPECT_NE(why.find(std::to_string(port)), std::string::npos) << why;
}

} // namespace
} // namespace tazel
