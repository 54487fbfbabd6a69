// The history's one-shot exports as a user runs them, whole process: a year's events CSV, ten
// years' events CSV and ten years' records CSV, each with the most memory the program held,
// against the floor of only reading the same bytes. Beside the year's events, a pandas script
// that finds the same events in the same logs (bench/pandas_peer.py), also as a whole process.
#include "ten_year_logs.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using tazel::bench::The_Directories;

struct Run {
    double Seconds = 0;
    double Peak_Resident_MB = 0;
    // User and system time on every core: what the work costs whatever else the machine runs.
    double Cpu_Seconds = 0;
    std::string Output; // the first line of standard output
    bool Ok = false;
};

// Runs `argv` to its end with its standard output into `out` and its errors dropped.
Run Run_Program(const std::vector<std::string>& argv, const std::string& out) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.Peak_Resident_MB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.Cpu_Seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, f))
            run.Output = line;
        std::fclose(f);
    }
    return run;
}

std::string Output_File() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/tazel-morvish-export-bench-" +
           std::to_string(::getpid()) + ".csv";
}

size_t Lines_Of(const std::string& file) {
    size_t lines = 0;
    if (FILE* f = std::fopen(file.c_str(), "r")) {
        for (int c; (c = std::fgetc(f)) != EOF;)
            lines += c == '\n';
        std::fclose(f);
    }
    return lines;
}

void Export(benchmark::State& state, const std::filesystem::path& dir, const char* option,
            std::int64_t bytes) {
    const std::string out = Output_File();
    Run run;
    for (auto _ : state) {
        run = Run_Program({tazel::bench::History_Program(), dir.string(), option, "-"}, out);
        if (!run.Ok) {
            state.SkipWithError("the export failed");
            break;
        }
        state.SetIterationTime(run.Seconds);
    }
    state.counters["rows"] = static_cast<double>(Lines_Of(out)) - 1;
    state.counters["peak_resident_MB"] = run.Peak_Resident_MB;
    state.counters["cpu_s"] = run.Cpu_Seconds;
    state.SetBytesProcessed(state.iterations() * bytes);
    std::remove(out.c_str());
}

void Floor(benchmark::State& state, const std::vector<std::filesystem::path>& files,
           std::int64_t bytes) {
    std::string buffer;
    for (auto _ : state) {
        tazel::bench::Read_Files_Whole(files, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Floor_Read_Year(benchmark::State& state) {
    const auto& dirs = The_Directories();
    Floor(state, dirs.One_Year_Files, dirs.One_Year_Bytes);
}
BENCHMARK(BM_Floor_Read_Year)->Unit(benchmark::kMillisecond);

void BM_Year_Events_Csv(benchmark::State& state) {
    const auto& dirs = The_Directories();
    Export(state, dirs.One_Year, "--events-csv", dirs.One_Year_Bytes);
}
BENCHMARK(BM_Year_Events_Csv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The interpreter's start and the import of pandas are part of what a user waits for, as the
// history's own start is.
void BM_Peer_Pandas_Year_Events(benchmark::State& state) {
    const auto& dirs = The_Directories();
    const std::string out = Output_File();
    Run run;
    for (auto _ : state) {
        // Debian's pandas is there for Debian's interpreter, whichever else PATH finds first.
        run = Run_Program({"/usr/bin/python3", TAZEL_PANDAS_PEER, dirs.One_Year.string()}, out);
        if (!run.Ok) {
            state.SkipWithError(
                "/usr/bin/python3 with pandas is not installed (scripts/bench installs it)");
            break;
        }
        state.SetIterationTime(run.Seconds);
    }
    state.counters["rows"] = std::atof(run.Output.c_str());
    state.counters["peak_resident_MB"] = run.Peak_Resident_MB;
    state.counters["cpu_s"] = run.Cpu_Seconds;
    state.SetBytesProcessed(state.iterations() * dirs.One_Year_Bytes);
    std::remove(out.c_str());
}
BENCHMARK(BM_Peer_Pandas_Year_Events)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_Floor_Read_Ten_Years(benchmark::State& state) {
    const auto& dirs = The_Directories();
    Floor(state, dirs.Ten_Year_Files, dirs.Ten_Year_Bytes);
}
BENCHMARK(BM_Floor_Read_Ten_Years)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Ten_Years_Events_Csv(benchmark::State& state) {
    const auto& dirs = The_Directories();
    Export(state, dirs.Ten_Years, "--events-csv", dirs.Ten_Year_Bytes);
}
BENCHMARK(BM_Ten_Years_Events_Csv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_Ten_Years_Records_Csv(benchmark::State& state) {
    const auto& dirs = The_Directories();
    Export(state, dirs.Ten_Years, "--records-csv", dirs.Ten_Year_Bytes);
}
BENCHMARK(BM_Ten_Years_Records_Csv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
