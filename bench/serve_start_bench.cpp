// Starting the history's web server over a directory of logs, as a user would: the time until
// the page of the day being recorded answers, the time until every log is read, and the most
// memory the server ever held, for ten years of dated logs (3,652 days, 5.3 million records)
// and for one year, against a directory holding only the running log. Beside them, the whole
// reading of the ten years in this process, against only reading their bytes.
//
// The ten years take a while to write and some 450 MB: they are written once into the temporary
// directory and found there by the next run.
#include "child_process.h"
#include "history.h"
#include "http_client.h"
#include "ten_year_logs.h"
#include "year_logs.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using tazel::bench::First_Year;
using tazel::bench::Last_Day;
using tazel::bench::Running;
using tazel::bench::The_Directories;
using tazel::bench::Years;

std::int64_t Peak_Resident_Bytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// User and system time the process has used so far, in seconds.
double Cpu_Seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name in parentheses, which may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k)
        if (k >= 14)
            ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Starts the server on `dir`, asks for the last day's page data until it comes, then for the
// metrics, which wait for every log to be read.
void Serve(benchmark::State& state, const fs::path& dir) {
    using tazel::testing::Child;
    double first_page = 0, all_read = 0, peak = 0, cpu = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Child server(
            {tazel::bench::History_Program(), dir.string(), "--serve", "127.0.0.1:0"},
            Child::Options{.pipe_stdout = true, .environment = {"QT_QPA_PLATFORM=", "DISPLAY="}});
        const auto line = server.Read_Line(start + std::chrono::seconds(20));
        if (!line) {
            state.SkipWithError("the server did not start");
            break;
        }
        const int port = std::stoi(*line);
        const std::string day_target = std::string("/api/day/") + Last_Day;
        while (tazel::testing::Http_Get(port, day_target).Status != 200) {
            if (Clock::now() - start > std::chrono::seconds(60)) {
                state.SkipWithError("the last day never answered");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const auto answered = Clock::now();
        const auto metrics = tazel::testing::Http_Exchange(
            port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
            std::chrono::seconds(120));
        const auto read = Clock::now();
        if (metrics.Status != 200) {
            state.SkipWithError("the metrics did not answer");
            break;
        }
        peak = static_cast<double>(Peak_Resident_Bytes(server.Pid()));
        cpu = Cpu_Seconds(server.Pid());
        server.Signal(SIGTERM);
        server.Wait_Until(Clock::now() + std::chrono::seconds(10));
        first_page = std::chrono::duration<double>(answered - start).count();
        all_read = std::chrono::duration<double>(read - start).count();
        state.SetIterationTime(first_page);
    }
    state.counters["first_page_s"] = first_page;
    state.counters["all_read_s"] = all_read;
    state.counters["peak_resident_MB"] = peak / 1e6;
    state.counters["all_read_cpu_s"] = cpu;
}

void BM_Floor_Serve_Running_Log(benchmark::State& state) {
    Serve(state, The_Directories().Running_Only);
}
BENCHMARK(BM_Floor_Serve_Running_Log)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_Serve_One_Year(benchmark::State& state) {
    Serve(state, The_Directories().One_Year);
}
BENCHMARK(BM_Serve_One_Year)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_Serve_Ten_Years(benchmark::State& state) {
    Serve(state, The_Directories().Ten_Years);
}
BENCHMARK(BM_Serve_Ten_Years)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

// Open, read whole into one reused buffer, close: what any reader of these files must do.
void BM_Floor_Read_Ten_Years(benchmark::State& state) {
    const auto& dirs = The_Directories();
    std::string buffer;
    for (auto _ : state) {
        tazel::bench::Read_Files_Whole(dirs.Ten_Year_Files, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * dirs.Ten_Year_Bytes);
}
BENCHMARK(BM_Floor_Read_Ten_Years)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every record, every event and every day's summary of the ten years.
void BM_Ten_Years_Load(benchmark::State& state) {
    const auto& dirs = The_Directories();
    std::int64_t records = 0;
    for (auto _ : state) {
        tazel::History history(dirs.Ten_Years);
        history.Refresh();
        const auto rows = history.Summaries({First_Year, 1, 1}, {First_Year + Years - 1, 12, 31});
        benchmark::DoNotOptimize(rows.data());
        records = history.Store().Record_Count();
        if (rows.size() != 3652 || history.Lines_Skipped() != 0)
            state.SkipWithError("the ten years did not load whole");
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(state.iterations() * dirs.Ten_Year_Bytes);
}
BENCHMARK(BM_Ten_Years_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
