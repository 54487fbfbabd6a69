// The replay tool over 10,000 simulated pages (two a minute, about three and a half days), run as
// a user runs it (the built program, its output read through a pipe), in each of its three kinds
// of output and without syncing, as a rebuild of the logs runs; beside the floor, reading the
// same files and appending one line for each, and the peer, a Python scraper of the same pages
// with lxml. Each replay's time is also given scaled to a year of pages (year_seconds), with the
// bytes it printed. Over one day, the replay syncing every record as the
// monitor does, beside the same day without.
#include "page_files.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using tazel::testing::Temp_Dir;

constexpr int Run_Pages = 10'000;
constexpr double Year_Pages = 365.0 * tazel::page_runs::Ticks_Per_Day;

struct Page_Files {
    Temp_Dir dir;
    std::vector<std::string> names = tazel::page_runs::Write_Page_Files(dir.Path(), Run_Pages);

    // A list of the first `count` pages, one name a line, as --files-from reads it.
    std::string List(int count) const {
        const auto path = dir / ("list_" + std::to_string(count));
        std::ofstream out(path);
        for (int k = 0; k < count; ++k)
            out << names[static_cast<std::size_t>(k)] << '\n';
        return path.string();
    }
};

// Made once, the first time a benchmark asks, and left for the program's end to remove.
const Page_Files& Pages() {
    static const Page_Files pages;
    return pages;
}

void BM_Floor_Read_Pages_And_Append_Line(benchmark::State& state) {
    const auto& pages = Pages();
    Temp_Dir dir;
    int fd = ::open((dir / "log.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string line =
        "2013,362,12,28,12,00,15,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
    for (auto _ : state) {
        for (const auto& name : pages.names) {
            std::ifstream in(pages.dir / name, std::ios::binary);
            std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            benchmark::DoNotOptimize(page.data());
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                state.SkipWithError("write failed");
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * Run_Pages);
}
BENCHMARK(BM_Floor_Read_Pages_And_Append_Line)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Run_Result {
    int status = -1;
    long long bytes_out = 0;
};

// Forks and runs `args` in the pages' folder, so that names are short; reads its standard output
// to the end, counting it.
Run_Result Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        if (::dup2(pipe_fds[1], STDOUT_FILENO) < 0 || ::chdir(Pages().dir.Path().c_str()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    Run_Result result;
    static char buffer[1 << 16];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            result.bytes_out += n;
    ::close(pipe_fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

void BM_Peer_Lxml_Parse(benchmark::State& state) {
    const std::string list = Pages().List(Run_Pages);
    for (auto _ : state)
        if (Run({"/usr/bin/python3", TAZEL_LXML_PEER, list}).status != 0)
            state.SkipWithError("the peer failed (is python3-lxml installed?)");
    state.SetItemsProcessed(state.iterations() * Run_Pages);
}
BENCHMARK(BM_Peer_Lxml_Parse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

// The replay over the first `pages` pages, each run in a fresh working directory (a fresh start,
// one restart), with `options` before the list.
void Run_Replay(benchmark::State& state, int pages, std::vector<std::string> options) {
    const std::string list = Pages().List(pages);
    std::optional<Temp_Dir> work;
    long long bytes_out = 0;
    std::chrono::duration<double> spent{};
    for (auto _ : state) {
        state.PauseTiming();
        work.emplace();
        state.ResumeTiming();
        std::vector<std::string> args = {TAZEL_REPLAY_PROGRAM, "--workdir", work->Path().string()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"--files-from", list});
        const auto start = std::chrono::steady_clock::now();
        const Run_Result result = Run(args);
        spent += std::chrono::steady_clock::now() - start;
        if (result.status != 0)
            state.SkipWithError("the replay did not run every tick");
        bytes_out += result.bytes_out;
    }
    const double runs = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * pages);
    state.counters["bytes_out"] = static_cast<double>(bytes_out) / runs;
    state.counters["year_seconds"] = spent.count() / runs * Year_Pages / pages;
    state.counters["tick"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Replay_Quiet(benchmark::State& state) {
    Run_Replay(state, Run_Pages, {"--quiet", "--no-sync"});
}
void BM_Replay_Changes(benchmark::State& state) {
    Run_Replay(state, Run_Pages, {"--changes", "--no-sync"});
}
void BM_Replay_Whole(benchmark::State& state) {
    Run_Replay(state, Run_Pages, {"--no-sync"});
}
// A run takes seconds; three give a median without holding the machine for minutes.
BENCHMARK(BM_Replay_Quiet)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Replay_Changes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Replay_Whole)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

// What syncing every record costs over a simulated day (1,440 records).
void BM_Replay_Day_Quiet_No_Sync(benchmark::State& state) {
    Run_Replay(state, tazel::page_runs::Ticks_Per_Day, {"--quiet", "--no-sync"});
}
void BM_Replay_Day_Quiet_Synced(benchmark::State& state) {
    Run_Replay(state, tazel::page_runs::Ticks_Per_Day, {"--quiet"});
}
BENCHMARK(BM_Replay_Day_Quiet_No_Sync)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Replay_Day_Quiet_Synced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
