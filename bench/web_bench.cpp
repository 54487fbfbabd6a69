// The web server's answers, without the network: /metrics and a whole day's /api/day against
// answers that read no records (a built-in file) and that copy the same day out (its CSV),
// following the running log alone and while 50 live pages poll it every second, and a year's
// statistics made and kept.
#include "history_stats.h"
#include "stats_json.h"
#include "temp_dir.h"
#include "web_json.h"
#include "web_site.h"
#include "year_logs.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using tazel::testing::Temp_Dir;

constexpr const char* Running = "Tazel_System_Conditions_Output.txt";

// The record of the i-th minute from 2014-01-02 00:00 CST, with a frequency that leaves the
// band now and then, as a day's does.
std::string Record_Line(int i) {
    const int day = 2 + i / 1440, hour = i / 60 % 24, minute = i % 60;
    const double frequency = 60.0 + 0.06 * ((i * 7919) % 101 - 50) / 50.0;
    char line[160];
    std::snprintf(line, sizeof line,
                  "2014,%03d,01,%02d,%02d,%02d,30,CST,%06.3f,-0.%03d,%05d,61234,%05d,%.1f,-12,0,35,"
                  "0,-5,18\r\n",
                  day, day, hour, minute, frequency, i % 1000, 40000 + i % 5000, 8000 + i % 900,
                  20.0 + (i % 50) / 10.0);
    return line;
}

struct Served_Day {
    Temp_Dir Dir;
    tazel::Web_Site Site{Dir.Path(), std::nullopt};
    int Next = 1440; // the next minute to append

    Served_Day() {
        std::string day;
        for (int i = 0; i < 1440; ++i)
            day += Record_Line(i);
        Dir.Write(Running, day);
        Site.Follow();
    }
    void Append_Minute() {
        std::ofstream out(Dir / Running, std::ios::binary | std::ios::app);
        out << Record_Line(Next++);
    }
};

Served_Day& The_Day() {
    static Served_Day* day = new Served_Day;
    return *day;
}

void Answer(benchmark::State& state, const char* target) {
    auto& day = The_Day();
    for (auto _ : state) {
        auto response = day.Site.Answer("GET", target, std::nullopt);
        if (response.Status != 200)
            state.SkipWithError(("status " + std::to_string(response.Status)).c_str());
        // The exports come as a stream: read whole, as the network would take them.
        const std::string body = tazel::Whole_Body(response);
        benchmark::DoNotOptimize(body.data());
    }
}

void BM_Floor_Built_In_File(benchmark::State& state) {
    Answer(state, "/assets/web.css");
}
BENCHMARK(BM_Floor_Built_In_File)->Unit(benchmark::kMicrosecond);

void BM_Metrics(benchmark::State& state) {
    Answer(state, "/metrics");
}
BENCHMARK(BM_Metrics)->Unit(benchmark::kMicrosecond);

void BM_Floor_Day_Records_Csv(benchmark::State& state) {
    Answer(state, "/export/records.csv?from=2014-01-02&to=2014-01-02");
}
BENCHMARK(BM_Floor_Day_Records_Csv)->Unit(benchmark::kMicrosecond);

// The day's JSON made afresh, as after each new record; the answers in between come from the
// server's copy of it.
void BM_Day_Json_Made(benchmark::State& state) {
    auto& day = The_Day();
    tazel::History history(day.Dir.Path());
    history.Refresh();
    for (auto _ : state) {
        auto json = tazel::Day_Json(history, {2014, 1, 2});
        benchmark::DoNotOptimize(json->data());
    }
}
BENCHMARK(BM_Day_Json_Made)->Unit(benchmark::kMicrosecond);

void BM_Day_Json_Answer(benchmark::State& state) {
    Answer(state, "/api/day/2014-01-02");
}
BENCHMARK(BM_Day_Json_Answer)->Unit(benchmark::kMicrosecond);

// One minute appended and read, as the server's follow does each second; between them a pause,
// so that the run lasts some seconds of the clients' polling.
void Follow(benchmark::State& state) {
    auto& day = The_Day();
    for (auto _ : state) {
        state.PauseTiming();
        day.Append_Minute();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        day.Site.Follow();
    }
}

void BM_Floor_Follow_Alone(benchmark::State& state) {
    Follow(state);
}
BENCHMARK(BM_Floor_Follow_Alone)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

// What the live page's script does at each poll: it asks whether a record was added and
// fetches the live day again only then. Here the follow adds a record every few milliseconds,
// so each poll fetches the day.
void Poll_As_The_Page_Does(const tazel::Web_Site& site, std::string& shown) {
    auto live = site.Answer("GET", "/api/live", std::nullopt);
    if (live.Body == shown)
        return;
    const std::string key = "\"day\":\"";
    const auto at = live.Body.find(key);
    if (at == std::string::npos)
        return;
    auto response =
        site.Answer("GET", "/api/day/" + live.Body.substr(at + key.size(), 10), std::nullopt);
    benchmark::DoNotOptimize(response.Body.data());
    shown = std::move(live.Body);
}

void BM_Follow_With_50_Clients(benchmark::State& state) {
    auto& day = The_Day();
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    std::vector<std::jthread> clients;
    for (int c = 0; c < 50; ++c)
        clients.emplace_back([&, c] {
            std::unique_lock lock(mutex);
            // Spread over the second, as clients that came at different times are.
            if (stopped.wait_for(lock, std::chrono::milliseconds(c * 20), [&] { return stop; }))
                return;
            std::string shown;
            do {
                lock.unlock();
                Poll_As_The_Page_Does(day.Site, shown);
                lock.lock();
            } while (!stopped.wait_for(lock, std::chrono::seconds(1), [&] { return stop; }));
        });
    Follow(state);
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    stopped.notify_all();
}
BENCHMARK(BM_Follow_With_50_Clients)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->UseRealTime();

// The process's resident memory: the store's blocks are mapped, not taken from malloc.
double Resident_Bytes() {
    std::ifstream status("/proc/self/statm");
    double size = 0, resident = 0;
    status >> size >> resident;
    return resident * double(::sysconf(_SC_PAGESIZE));
}

// A server started on a year of dated logs, to its first answer: the time, and the memory the
// year holds once read (ten years hold ten times as much).
void BM_Year_Open_To_First_Page(benchmark::State& state) {
    static Temp_Dir* dir = [] {
        auto* d = new Temp_Dir;
        tazel::bench::Write_Year_Logs(d->Path());
        return d;
    }();
    double held = 0;
    for (auto _ : state) {
        const double before = Resident_Bytes();
        tazel::Web_Site site(dir->Path(), std::nullopt);
        site.Follow();
        auto live = site.Answer("GET", "/api/live", std::nullopt);
        auto day = site.Answer("GET", "/api/day/2013-12-31", std::nullopt);
        if (day.Status != 200)
            state.SkipWithError("the year's last day is missing");
        held = std::max(held, Resident_Bytes() - before);
        benchmark::DoNotOptimize(live.Body.data());
    }
    state.counters["resident_bytes_per_year"] = held;
}
BENCHMARK(BM_Year_Open_To_First_Page)->Unit(benchmark::kMillisecond)->Iterations(3);

// A year's /api/stats: made afresh after the logs changed (a record of a later day appended and
// followed, outside the span), and kept while they have not, against the floor of the same
// figures worked out straight from a history already read.
struct Served_Year {
    Temp_Dir Dir;
    tazel::Web_Site Site{Dir.Path(), std::nullopt};
    int Next = 0;
    Served_Year() {
        tazel::bench::Write_Year_Logs(Dir.Path());
        Site.Follow();
    }
    void Change_Logs() {
        std::ofstream out(Dir / Running, std::ios::binary | std::ios::app);
        out << Record_Line(Next++);
        out.close();
        Site.Follow();
    }
};

Served_Year& The_Year() {
    static Served_Year* year = new Served_Year;
    return *year;
}

constexpr const char* Year_Stats = "/api/stats?from=2013-01-01&to=2013-12-31";

void BM_Floor_Year_Stats_Of_History(benchmark::State& state) {
    auto& year = The_Year();
    tazel::History history(year.Dir.Path());
    history.Refresh();
    for (auto _ : state) {
        auto json = tazel::Stats_Json(tazel::Stats_Of_History(history, tazel::Day_Key{2013, 1, 1},
                                                              tazel::Day_Key{2013, 12, 31}));
        benchmark::DoNotOptimize(json.data());
    }
}
BENCHMARK(BM_Floor_Year_Stats_Of_History)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Year_Stats_First_Answer(benchmark::State& state) {
    auto& year = The_Year();
    for (auto _ : state) {
        state.PauseTiming();
        year.Change_Logs();
        state.ResumeTiming();
        auto response = year.Site.Answer("GET", Year_Stats, std::nullopt);
        if (response.Status != 200)
            state.SkipWithError(("status " + std::to_string(response.Status)).c_str());
        benchmark::DoNotOptimize(response.Body.data());
    }
}
BENCHMARK(BM_Year_Stats_First_Answer)->Unit(benchmark::kMillisecond)->Iterations(5);

// As the server answers it, without a worker: the kept JSON and its gzip.
void BM_Year_Stats_Kept_Answer(benchmark::State& state) {
    auto& year = The_Year();
    year.Site.Answer("GET", Year_Stats, std::nullopt);
    for (auto _ : state) {
        auto response = year.Site.Answer_At_Once("GET", Year_Stats, std::nullopt);
        if (!response || response->Status != 200)
            state.SkipWithError("not kept");
        benchmark::DoNotOptimize(response->Body.data());
    }
}
BENCHMARK(BM_Year_Stats_Kept_Answer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
