// A year of dated logs (365 files, 525,600 records) read back by the history: every record, every
// day's summary and every event, against the floor of only reading the same bytes; beside it a
// general-purpose reader (pandas read_csv of every file and a concat), and the memory a loaded
// year holds against the bytes of its files.
#include "history.h"
#include "temp_dir.h"
#include "year_logs.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tazel::testing::Temp_Dir;

struct Year {
    Temp_Dir Dir;
    std::vector<std::filesystem::path> Files;
    std::int64_t Bytes = 0;
};

// Made once and left in the page cache by the first read: every benchmark here reads warm files.
const Year& The_Year() {
    static const Year* year = [] {
        auto* y = new Year;
        y->Files = tazel::bench::Write_Year_Logs(y->Dir.Path());
        for (const auto& file : y->Files)
            y->Bytes += static_cast<std::int64_t>(std::filesystem::file_size(file));
        return y;
    }();
    return *year;
}

void Set_Bytes(benchmark::State& state, const Year& year) {
    state.SetBytesProcessed(state.iterations() * year.Bytes);
}

// Open, read whole into one reused buffer, close: what any reader of these files must do.
void BM_Floor_Read_Year(benchmark::State& state) {
    const Year& year = The_Year();
    std::string buffer;
    for (auto _ : state) {
        tazel::bench::Read_Files_Whole(year.Files, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    Set_Bytes(state, year);
}
BENCHMARK(BM_Floor_Read_Year)->Unit(benchmark::kMillisecond);

// Everything the window needs for any day of the year: the records, the events, the summaries.
void BM_Year_Load(benchmark::State& state) {
    const Year& year = The_Year();
    std::int64_t records = 0;
    for (auto _ : state) {
        tazel::History history(year.Dir.Path());
        history.Refresh();
        const auto rows = history.Summaries({2013, 1, 1}, {2013, 12, 31});
        benchmark::DoNotOptimize(rows.data());
        records = history.Store().Record_Count();
        if (rows.size() != tazel::bench::Year_Days || history.Lines_Skipped() != 0)
            state.SkipWithError("the year did not load whole");
    }
    state.counters["records"] = static_cast<double>(records);
    Set_Bytes(state, year);
}
BENCHMARK(BM_Year_Load)->Unit(benchmark::kMillisecond);

// pandas reading the same files into one frame, timed inside Python so that starting the
// interpreter and importing pandas are left out.
void BM_Peer_Pandas_Year(benchmark::State& state) {
    const Year& year = The_Year();
    const std::string script =
        "import glob, sys, time\n"
        "import pandas as pd\n"
        "files = sorted(glob.glob(sys.argv[1] + '/TAZEL_MORVISH_LOG*'))\n"
        "start = time.perf_counter()\n"
        "frame = pd.concat([pd.read_csv(f, header=None, names=range(20)) for f in files])\n"
        "print(time.perf_counter() - start, len(frame))\n";
    for (auto _ : state) {
        const std::string command =
            // Debian's pandas is there for Debian's interpreter, whichever else PATH finds first.
            "/usr/bin/python3 -c \"$TAZEL_SCRIPT\" '" + year.Dir.Path().string() + "' 2>/dev/null";
        ::setenv("TAZEL_SCRIPT", script.c_str(), 1);
        FILE* python = ::popen(command.c_str(), "r");
        double seconds = 0;
        long rows = 0;
        const bool read = python && std::fscanf(python, "%lf %ld", &seconds, &rows) == 2;
        const int status = python ? ::pclose(python) : -1;
        if (!read || status != 0) {
            state.SkipWithError(
                "/usr/bin/python3 with pandas is not installed (scripts/bench installs it)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    Set_Bytes(state, year);
}
BENCHMARK(BM_Peer_Pandas_Year)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

// What a loaded year holds, against the bytes of its files: the resident memory the process
// gained, and the heap and the record blocks the history took.
void BM_Year_Memory(benchmark::State& state) {
    const Year& year = The_Year();
    auto heap = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    };
    auto resident = [] {
        long pages = 0, resident_pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld %ld", &pages, &resident_pages) != 2)
                resident_pages = 0;
            std::fclose(statm);
        }
        return static_cast<double>(resident_pages) * static_cast<double>(::sysconf(_SC_PAGESIZE));
    };
    double held = 0;
    double gained = 0;
    for (auto _ : state) {
        const double heap_before = heap();
        const double resident_before = resident();
        auto history = std::make_unique<tazel::History>(year.Dir.Path());
        history->Refresh();
        held = heap() - heap_before + static_cast<double>(history->Store().Bytes_Held());
        gained = resident() - resident_before;
    }
    const auto bytes = static_cast<double>(year.Bytes);
    state.counters["file_bytes"] = bytes;
    state.counters["held_per_file_byte"] = held / bytes;
    state.counters["resident_per_file_byte"] = gained / bytes;
}
BENCHMARK(BM_Year_Memory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

} // namespace

BENCHMARK_MAIN();
