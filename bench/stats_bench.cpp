// The statistics of a span as a user asks for them: Tazel_Morvish_History DIR --stats-json,
// the whole process, over a year of dated logs and over ten years, with the most memory it held;
// against reading the year's bytes (the floor) and against a pandas peer computing the same
// figures from the same logs.
//
// The ten years are the ones serve_start_bench writes (some 450 MB): found in the same place
// when it ran before, written there otherwise.
#include "year_logs.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int First_Year = 2013;
constexpr int Years = 10;

fs::path Temp_Root() {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp");
}

struct Year_Dir {
    fs::path Dir;
    std::vector<fs::path> Files;
    std::int64_t Bytes = 0;
};

Year_Dir Listed(const fs::path& dir) {
    Year_Dir year{dir, {}, 0};
    for (const auto& entry : fs::directory_iterator(dir)) {
        year.Files.push_back(entry.path());
        year.Bytes += static_cast<std::int64_t>(entry.file_size());
    }
    std::sort(year.Files.begin(), year.Files.end());
    return year;
}

const Year_Dir& One_Year() {
    static const Year_Dir* year = [] {
        const fs::path dir = Temp_Root() / "tazel-morvish-bench-stats-year-1";
        if (!fs::exists(dir / "written")) {
            fs::remove_all(dir);
            fs::create_directories(dir / "logs");
            tazel::bench::Write_Year_Logs(dir / "logs", First_Year);
            std::ofstream(dir / "written") << "complete\n";
        }
        return new Year_Dir(Listed(dir / "logs"));
    }();
    return *year;
}

// The layout serve_start_bench leaves: ten years of dated logs, the last day the running log.
const Year_Dir& Ten_Years() {
    static const Year_Dir* years = [] {
        const fs::path root = Temp_Root() / "tazel-morvish-bench-ten-years-1";
        const fs::path dir = root / "ten-years";
        if (!fs::exists(root / "written")) {
            fs::remove_all(root);
            for (const char* sub : {"ten-years", "one-year", "running-only"})
                fs::create_directories(root / sub);
            std::vector<fs::path> last_year;
            for (int year = First_Year; year < First_Year + Years; ++year)
                last_year = tazel::bench::Write_Year_Logs(dir, year);
            fs::rename(last_year.back(), dir / "Tazel_System_Conditions_Output.txt");
            last_year.back() = dir / "Tazel_System_Conditions_Output.txt";
            for (const auto& file : last_year)
                fs::create_hard_link(file, root / "one-year" / file.filename());
            fs::create_hard_link(last_year.back(),
                                 root / "running-only" / last_year.back().filename());
            std::ofstream(root / "written") << "complete\n";
        }
        return new Year_Dir(Listed(dir));
    }();
    return *years;
}

struct Ran {
    int Status = -1;
    double Seconds = 0;
    double Peak_MB = 0;
};

// Runs `argv` to its end, output to /dev/null: its wall time and its most resident memory.
Ran Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            std::_Exit(127);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(args[0], args.data());
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    Ran ran;
    ran.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ran.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.Peak_MB = static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB
    return ran;
}

void Run_In(benchmark::State& state, const std::vector<std::string>& argv, std::int64_t bytes) {
    Ran ran;
    for (auto _ : state) {
        ran = Run(argv);
        if (ran.Status != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(ran.Seconds);
    }
    state.counters["peak_resident_MB"] = ran.Peak_MB;
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Floor_Read_One_Year(benchmark::State& state) {
    const auto& year = One_Year();
    std::string buffer;
    for (auto _ : state) {
        tazel::bench::Read_Files_Whole(year.Files, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * year.Bytes);
}
BENCHMARK(BM_Floor_Read_One_Year)->Unit(benchmark::kMillisecond);

void BM_Stats_Json_One_Year(benchmark::State& state) {
    const auto& year = One_Year();
    Run_In(state, {TAZEL_HISTORY_PROGRAM, year.Dir.string(), "--stats-json", "-"}, year.Bytes);
}
BENCHMARK(BM_Stats_Json_One_Year)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);

void BM_Peer_Pandas_Stats_One_Year(benchmark::State& state) {
    const auto& year = One_Year();
    Run_In(state, {"/usr/bin/python3", TAZEL_PANDAS_PEER, year.Dir.string()}, year.Bytes);
}
BENCHMARK(BM_Peer_Pandas_Stats_One_Year)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_Stats_Json_Ten_Years(benchmark::State& state) {
    const auto& years = Ten_Years();
    Run_In(state, {TAZEL_HISTORY_PROGRAM, years.Dir.string(), "--stats-json", "-"}, years.Bytes);
}
BENCHMARK(BM_Stats_Json_Ten_Years)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
