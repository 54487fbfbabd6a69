// What the MQTT feed adds to a tick, beside the same tick with MQTT off (the floor): with a live
// local broker, and with a broker that took the connection and never answers. Then how long a
// state message takes from the start of its tick to a subscriber on loopback: the median and
// the 99th percentile of the runs, in microseconds, and the same from the moment the feeds get
// the finished tick.
#include "exchange_files.h"
#include "feeds.h"
#include "mqtt_broker.h"
#include "mqtt_link.h"
#include "pages.h"
#include "temp_dir.h"
#include "tick_runner.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using tazel::testing::Page;
using Clock = std::chrono::steady_clock;

constexpr const char* Url =
    "http://127.0.0.1:8080/content/cdr/html/real_time_system_conditions.html";

tazel::Mqtt_Settings Mqtt_On(int port) {
    tazel::Mqtt_Settings s;
    s.Enabled = true;
    s.Host = "127.0.0.1";
    s.Port = port;
    s.Topic_Prefix = "tazel_morvish";
    s.Keepalive = 60;
    return s;
}

// A monitor in a fresh directory whose every tick goes through the feeds, as the window's hook
// runs them; a record every tick, so the excursion follower reads one each time.
struct Fed_Monitor {
    explicit Fed_Monitor(std::optional<int> port) {
        m.Form.Morvish_URL_Textbox.Text = Url;
        tazel::Feed_Settings settings;
        tazel::Feeds::Publish publish;
        if (port) {
            settings.Mqtt = Mqtt_On(*port);
            link = std::make_unique<tazel::Mqtt_Link>(settings.Mqtt, nullptr);
            publish = [this](tazel::Outgoing_Message message) {
                link->Publish(std::move(message));
            };
        }
        feeds = std::make_unique<tazel::Feeds>(settings, publish, nullptr, nullptr);
    }
    bool Wait_Connected() {
        const auto deadline = Clock::now() + 10s;
        while (!link->Connected() && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return link->Connected();
    }
    void Prepare(size_t k) {
        tazel::Write_Fetched_Web_File(dir.Path(), Url, pages[k % pages.size()]);
    }
    void Tick() { feeds->After_Tick(runner.Run()); }

    tazel::testing::Temp_Dir dir;
    tazel::Monitor m{dir.Path(), [] {}};
    tazel::Tick_Runner runner{m}; // as the window's timer runs the ticks
    std::unique_ptr<tazel::Mqtt_Link> link;
    std::unique_ptr<tazel::Feeds> feeds;
    std::vector<std::string> pages = {Page({.Stamp = "Jan 04 2013 14:05:30 CST"}),
                                      Page({.Stamp = "Jan 04 2013 14:06:30 CST"})};
};

// Ticks come 30 seconds apart, long after the link has sent the last one's message; so before
// each timed tick the last one's sending is let finish, or the benchmark would time this tick
// against the threads and the broker still busy with the one before on a machine of few cores.
void Run_Ticks(benchmark::State& state, Fed_Monitor& fed) {
    size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (fed.link && fed.link->Connected() && !fed.link->Idle())
            std::this_thread::yield();
        fed.Prepare(k++);
        state.ResumeTiming();
        fed.Tick();
    }
    if (fed.m.Form.SUCCESS_Textbox.Text != "0")
        state.SkipWithError("an update failed");
}

void BM_Floor_Tick_Mqtt_Off(benchmark::State& state) {
    Fed_Monitor fed(std::nullopt);
    Run_Ticks(state, fed);
}
BENCHMARK(BM_Floor_Tick_Mqtt_Off);

void BM_Tick_Mqtt_Live_Broker(benchmark::State& state) {
    tazel::testing::Mqtt_Broker broker;
    Fed_Monitor fed(broker.Port());
    if (!fed.Wait_Connected()) {
        state.SkipWithError("no connection to the broker");
        return;
    }
    Run_Ticks(state, fed);
}
BENCHMARK(BM_Tick_Mqtt_Live_Broker);

void BM_Tick_Mqtt_Stalled_Broker(benchmark::State& state) {
    tazel::testing::Silent_Listener silent;
    Fed_Monitor fed(silent.Port());
    Run_Ticks(state, fed); // nothing is ever sent: the queue keeps the latest states
}
BENCHMARK(BM_Tick_Mqtt_Stalled_Broker);

// Each iteration: one tick, then the wait until the subscriber holds its state message; the time
// counted is from the tick's start to the message's arrival.
void BM_Tick_To_Subscriber(benchmark::State& state) {
    tazel::testing::Mqtt_Broker broker;
    Fed_Monitor fed(broker.Port());
    tazel::testing::Mqtt_Subscriber subscriber(broker.Port());
    if (!fed.Wait_Connected() ||
        !subscriber.Wait_For([](const auto& all) { return !all.empty(); }, 10s)) {
        state.SkipWithError("no connection to the broker");
        return;
    }
    std::vector<double> micros;
    std::vector<double> handover_micros; // from the hook's start, the tick's own work left out
    size_t k = 0;
    for (auto _ : state) {
        fed.Prepare(k++);
        const size_t before = subscriber.All().size();
        const auto start = Clock::now();
        const auto tick = fed.runner.Run();
        const auto handed = Clock::now();
        fed.feeds->After_Tick(tick);
        Clock::time_point arrived;
        const bool came = subscriber.Wait_For(
            [&](const auto& all) {
                for (size_t i = before; i < all.size(); ++i)
                    if (all[i].Topic == "tazel_morvish/state") {
                        arrived = all[i].At;
                        return true;
                    }
                return false;
            },
            10s);
        if (!came) {
            state.SkipWithError("a state message did not arrive");
            return;
        }
        const std::chrono::duration<double> took = arrived - start;
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
        handover_micros.push_back(std::chrono::duration<double>(arrived - handed).count() * 1e6);
    }
    auto at = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
    };
    state.counters["median_us"] = at(micros, 0.5);
    state.counters["p99_us"] = at(micros, 0.99);
    state.counters["handover_median_us"] = at(handover_micros, 0.5);
    state.counters["handover_p99_us"] = at(handover_micros, 0.99);
}
BENCHMARK(BM_Tick_To_Subscriber)->UseManualTime()->Iterations(500);

} // namespace

BENCHMARK_MAIN();
