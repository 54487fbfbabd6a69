// What one tick of the update cycle costs, beside the least any tick must do: read the web file
// and append one line to a file. Run with scripts/bench, which prints each as a ratio to that
// floor.
#include "exchange_files.h"
#include "pages.h"
#include "temp_dir.h"
#include "text_lines.h"
#include "update_cycle.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using tazel::testing::Page;
using tazel::testing::Temp_Dir;

constexpr const char* Url = TAZEL_DEFAULT_URL;

void BM_Floor_Read_Web_File_And_Append_Line(benchmark::State& state) {
    Temp_Dir dir;
    tazel::Write_Fetched_Web_File(dir.Path(), Url, Page());
    int fd = ::open((dir / "log.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string line =
        "2013,004,01,04,14,05,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
    for (auto _ : state) {
        std::vector<std::string> lines;
        tazel::Read_Lines(dir / tazel::Web_File_Name, lines);
        benchmark::DoNotOptimize(lines.data());
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            state.SkipWithError("write failed");
    }
    ::close(fd);
}
BENCHMARK(BM_Floor_Read_Web_File_And_Append_Line);

// Ticks over a fixed set of pages, each put into the web file as the fetcher leaves it; the
// writing of the web file itself is outside the timing. Every record is synced to the disk, as
// the monitor syncs it, unless `sync` is off.
void Run_Ticks(benchmark::State& state, const std::vector<std::string>& pages, bool sync = true) {
    Temp_Dir dir;
    tazel::Monitor m(dir.Path(), [] {});
    m.Log.Set_Sync(sync);
    m.Form.Morvish_URL_Textbox.Text = Url;
    size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tazel::Write_Fetched_Web_File(dir.Path(), Url, pages[k++ % pages.size()]);
        state.ResumeTiming();
        tazel::Timer1_Timer(m);
    }
    if (m.Form.SUCCESS_Textbox.Text != "0")
        state.SkipWithError("an update failed");
}

void BM_Tick_Same_Minute(benchmark::State& state) {
    Run_Ticks(state, {Page()});
}
BENCHMARK(BM_Tick_Same_Minute);

void BM_Tick_New_Minute(benchmark::State& state) {
    Run_Ticks(state, {Page({.Stamp = "Jan 04 2013 14:05:30 CST"}),
                      Page({.Stamp = "Jan 04 2013 14:06:30 CST"})});
}
BENCHMARK(BM_Tick_New_Minute);

void BM_Tick_New_Minute_No_Sync(benchmark::State& state) {
    Run_Ticks(
        state,
        {Page({.Stamp = "Jan 04 2013 14:05:30 CST"}), Page({.Stamp = "Jan 04 2013 14:06:30 CST"})},
        false);
}
BENCHMARK(BM_Tick_New_Minute_No_Sync);

void BM_Tick_Rollover(benchmark::State& state) {
    Run_Ticks(state, {Page({.Stamp = "Jan 04 2013 14:05:30 CST"}),
                      Page({.Stamp = "Jan 05 2013 14:06:30 CST"})});
}
BENCHMARK(BM_Tick_Rollover);

} // namespace

BENCHMARK_MAIN();
