// A simulated week, 20,160 ticks, through the update cycle: in memory (each page put straight
// into the loaded-page list, as Read_Web_File leaves it) and on disk (the whole timer, with the
// web file written as the fetcher writes it before each tick). Each beside its floor: the page
// taken in the same way and one line appended per tick. Besides the time, what the week costs
// the disk: the bytes written per simulated day, and the bytes the run leaves per day. Records
// are not synced one by one here: a week of syncs would be all the run measured (their cost is
// in update_cycle_bench and replay_bench).
#include "exchange_files.h"
#include "page_files.h"
#include "temp_dir.h"
#include "text_lines.h"
#include "update_cycle.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tazel::page_runs::Week_Ticks;
using tazel::testing::Temp_Dir;
using Clock = std::chrono::steady_clock;

constexpr const char* Url = TAZEL_DEFAULT_URL;
const std::string Record_Line =
    "2013,362,12,28,12,00,15,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18";

// The week's web files as the fetcher would write them, made once: the simulation is not what
// is measured.
const std::vector<std::string>& Week_Web_Files() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> bytes;
        bytes.reserve(Week_Ticks);
        for (int tick = 0; tick < Week_Ticks; ++tick)
            bytes.push_back(tazel::Fetched_Web_File_Bytes(Url, tazel::page_runs::Tick_Page(tick)));
        return bytes;
    }();
    return files;
}

// Bytes this process has handed to write() so far, whatever became of them afterwards.
std::int64_t Bytes_Written() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return -1;
}

std::int64_t Bytes_Left(const std::filesystem::path& dir) {
    std::int64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            total += static_cast<std::int64_t>(entry.file_size());
    return total;
}

// Time per tick (the counters' rate inverted) and the disk's share of a simulated day. The
// bytes that only stand in for the fetcher are not the monitor's and are left out.
void Report(benchmark::State& state, std::int64_t written, std::int64_t left) {
    const double weeks = static_cast<double>(state.iterations());
    state.counters["tick"] = benchmark::Counter(
        Week_Ticks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["written_per_day"] = static_cast<double>(written) / weeks / 7;
    state.counters["left_per_day"] = static_cast<double>(left) / 7;
}

// Each week in a fresh directory, made and removed outside the timing. `start_week` makes the
// week's tick function, which returns the time its tick took.
template <typename Start_Week>
void Run_Weeks(benchmark::State& state, Start_Week&& start_week,
               std::int64_t untimed_bytes_per_week) {
    const auto& files = Week_Web_Files();
    std::int64_t written = 0;
    std::int64_t left = 0;
    for (auto _ : state) {
        Temp_Dir dir;
        auto tick = start_week(dir.Path());
        const std::int64_t before = Bytes_Written();
        Clock::duration spent{};
        for (int t = 0; t < Week_Ticks; ++t)
            spent += tick(t, files[static_cast<size_t>(t)]);
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        written += Bytes_Written() - before - untimed_bytes_per_week;
        left = Bytes_Left(dir.Path());
        if (state.error_occurred())
            break;
    }
    Report(state, written, left);
}

std::int64_t Web_File_Bytes_Per_Week() {
    std::int64_t total = 0;
    for (const auto& bytes : Week_Web_Files())
        total += static_cast<std::int64_t>(bytes.size());
    return total;
}

// The least a tick can do with a page in memory: take its lines and append one line.
void BM_Floor_Week_In_Memory(benchmark::State& state) {
    Run_Weeks(
        state,
        [&](const std::filesystem::path& dir) {
            auto log = std::make_shared<tazel::Running_Log>();
            log->Set_Sync(false);
            log->Open_Append(dir / "log.txt");
            return [&state, log](int, const std::string& bytes) {
                const auto start = Clock::now();
                auto lines = tazel::Split_Lines(bytes);
                benchmark::DoNotOptimize(lines.data());
                log->Write_Line(Record_Line);
                return Clock::now() - start;
            };
        },
        0);
}
BENCHMARK(BM_Floor_Week_In_Memory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_Week_In_Memory(benchmark::State& state) {
    Run_Weeks(
        state,
        [&](const std::filesystem::path& dir) {
            auto m = std::make_shared<tazel::Monitor>(dir, [] {});
            m->Log.Set_Sync(false);
            m->Form.Morvish_URL_Textbox.Text = Url;
            return [&state, m](int tick, const std::string& bytes) {
                // The first tick runs the whole timer, whose restart merge opens the running log.
                if (tick == 0)
                    tazel::Replace_File(m->Work_Dir / tazel::Web_File_Name, bytes);
                const auto start = Clock::now();
                if (tick == 0) {
                    tazel::Timer1_Timer(*m);
                } else {
                    m->Form.Tazel_Wind_File_Listbox.Items = tazel::Split_Lines(bytes);
                    tazel::Process_Web_File(*m);
                }
                const auto spent = Clock::now() - start;
                if (m->Form.SUCCESS_Textbox.Text != "0")
                    state.SkipWithError(("an update failed: " + m->Form.Failure_Reason).c_str());
                return spent;
            };
        },
        0);
}
BENCHMARK(BM_Week_In_Memory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The least a tick can do on disk: read the web file the fetcher left and append one line.
void BM_Floor_Week_On_Disk(benchmark::State& state) {
    Run_Weeks(
        state,
        [&](const std::filesystem::path& dir) {
            auto log = std::make_shared<tazel::Running_Log>();
            log->Set_Sync(false);
            log->Open_Append(dir / "log.txt");
            return [&state, dir, log](int, const std::string& bytes) {
                tazel::Replace_File(dir / tazel::Web_File_Name, bytes);
                const auto start = Clock::now();
                std::vector<std::string> lines;
                tazel::Read_Lines(dir / tazel::Web_File_Name, lines);
                benchmark::DoNotOptimize(lines.data());
                log->Write_Line(Record_Line);
                return Clock::now() - start;
            };
        },
        Web_File_Bytes_Per_Week());
}
BENCHMARK(BM_Floor_Week_On_Disk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_Week_On_Disk(benchmark::State& state) {
    Run_Weeks(
        state,
        [&](const std::filesystem::path& dir) {
            auto m = std::make_shared<tazel::Monitor>(dir, [] {});
            m->Log.Set_Sync(false);
            m->Form.Morvish_URL_Textbox.Text = Url;
            return [&state, m](int, const std::string& bytes) {
                // The fetcher's part, as it leaves the web file.
                tazel::Replace_File(m->Work_Dir / tazel::Web_File_Name, bytes);
                const auto start = Clock::now();
                tazel::Timer1_Timer(*m);
                const auto spent = Clock::now() - start;
                if (m->Form.SUCCESS_Textbox.Text != "0")
                    state.SkipWithError(("an update failed: " + m->Form.Failure_Reason).c_str());
                return spent;
            };
        },
        Web_File_Bytes_Per_Week());
}
BENCHMARK(BM_Week_On_Disk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
