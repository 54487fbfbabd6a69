// What --metrics costs a tick: the same ticks through the tick runner, without the metrics, with
// them (the text built and handed to the server after each tick), and with them while a client
// scrapes without pause; and what one scrape takes, from the connection to the last byte. Run
// with scripts/bench, which prints each tick as a ratio to the first.
#include "exchange_files.h"
#include "http_client.h"
#include "metrics_server.h"
#include "monitor_metrics.h"
#include "mqtt_broker.h"
#include "pages.h"
#include "temp_dir.h"
#include "tick_runner.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>

namespace {

using tazel::testing::Page;
using tazel::testing::Temp_Dir;

constexpr const char* Url = TAZEL_DEFAULT_URL;

enum class Metrics { Off, On, On_Scraped };

// A new minute every other tick, records not synced: the disk's flush would hide any cost the
// metrics add.
void Run_Ticks(benchmark::State& state, Metrics metrics_mode) {
    const std::vector<std::string> pages = {Page({.Stamp = "Jan 04 2013 14:05:30 CST"}),
                                            Page({.Stamp = "Jan 04 2013 14:06:30 CST"})};
    Temp_Dir dir;
    tazel::Monitor m(dir.Path(), [] {});
    m.Log.Set_Sync(false);
    m.Form.Morvish_URL_Textbox.Text = Url;
    tazel::Tick_Runner runner(m);
    tazel::Monitor_Metrics metrics("1.0.0");
    std::unique_ptr<tazel::Metrics_Server> server;
    std::atomic<bool> scraping = true;
    std::thread scraper;
    if (metrics_mode != Metrics::Off) {
        const int port = tazel::testing::Free_Port();
        std::string why;
        server = tazel::Metrics_Server::Start({"127.0.0.1", port}, why);
        if (!server) {
            state.SkipWithError(why.c_str());
            return;
        }
        runner.Listen([&](const tazel::Tick_Outcome& tick, const auto&) {
            metrics.After_Tick(tick, m.Reading, runner.Health(), 1.7e9);
            server->Publish(metrics.Text());
        });
        if (metrics_mode == Metrics::On_Scraped)
            scraper = std::thread([&, port] {
                while (scraping)
                    tazel::testing::Http_Get(port, "/metrics");
            });
    }
    size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tazel::Write_Fetched_Web_File(dir.Path(), Url, pages[k++ % pages.size()]);
        state.ResumeTiming();
        runner.Run();
    }
    scraping = false;
    if (scraper.joinable())
        scraper.join();
    if (m.Form.SUCCESS_Textbox.Text != "0")
        state.SkipWithError("an update failed");
}

void BM_Floor_Tick_Metrics_Off(benchmark::State& state) {
    Run_Ticks(state, Metrics::Off);
}
BENCHMARK(BM_Floor_Tick_Metrics_Off);

void BM_Tick_Metrics_On(benchmark::State& state) {
    Run_Ticks(state, Metrics::On);
}
BENCHMARK(BM_Tick_Metrics_On);

void BM_Tick_Metrics_On_Scraped_Without_Pause(benchmark::State& state) {
    Run_Ticks(state, Metrics::On_Scraped);
}
BENCHMARK(BM_Tick_Metrics_On_Scraped_Without_Pause);

// What the metrics add to a tick on their own: the counts, the text, the hand-over.
void BM_Metrics_After_Tick_Alone(benchmark::State& state) {
    const int port = tazel::testing::Free_Port();
    std::string why;
    auto server = tazel::Metrics_Server::Start({"127.0.0.1", port}, why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return;
    }
    tazel::Monitor_Metrics metrics("1.0.0");
    tazel::Tick_Outcome tick;
    tick.Processed = true;
    tazel::Page_Reading reading;
    reading.Timestamp_Seen = true;
    reading.IYEAR = 2013;
    reading.IMONTH = 1;
    reading.IDOM = 4;
    reading.IHOUR = 14;
    reading.Zone_Text = "CST";
    const tazel::Page_Health health;
    for (auto _ : state) {
        metrics.After_Tick(tick, reading, health, 1.7e9);
        server->Publish(metrics.Text());
    }
}
BENCHMARK(BM_Metrics_After_Tick_Alone);

// One scrape as Prometheus makes it: a new connection, the request, the whole answer.
void BM_Scrape(benchmark::State& state) {
    const int port = tazel::testing::Free_Port();
    std::string why;
    auto server = tazel::Metrics_Server::Start({"127.0.0.1", port}, why);
    if (!server) {
        state.SkipWithError(why.c_str());
        return;
    }
    tazel::Monitor_Metrics metrics("1.0.0");
    server->Publish(metrics.Text());
    for (auto _ : state) {
        const auto answer = tazel::testing::Http_Get(port, "/metrics");
        if (answer.Status != 200)
            state.SkipWithError("the scrape failed");
    }
}
BENCHMARK(BM_Scrape)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
