// --openmetrics of a year of dated logs (525,600 records), as a user runs it: the whole process,
// from its start to the file written, against the records CSV of the same year (the floor: the
// same reading, one line a record rather than twelve samples). The file's size is a counter.
#include "child_process.h"
#include "temp_dir.h"
#include "year_logs.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Written once for both benchmarks, and removed at the end of the run.
const fs::path& Year_Dir() {
    static tazel::testing::Temp_Dir dir;
    static const bool written = (tazel::bench::Write_Year_Logs(dir.Path()), true);
    (void)written;
    return dir.Path();
}

void Run_Export(benchmark::State& state, const char* option) {
    const fs::path& dir = Year_Dir();
    const fs::path out = dir.parent_path() / ("export-" + std::string(option + 2));
    for (auto _ : state) {
        tazel::testing::Child history({TAZEL_HISTORY_PROGRAM, dir.string(), option, out.string()},
                                      {});
        const auto status =
            history.Wait_Until(std::chrono::steady_clock::now() + std::chrono::minutes(5));
        if (status != 0)
            state.SkipWithError("the export failed");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
    fs::remove(out);
}

void BM_Floor_Records_Csv_Year(benchmark::State& state) {
    Run_Export(state, "--records-csv");
}
BENCHMARK(BM_Floor_Records_Csv_Year)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenMetrics_Year(benchmark::State& state) {
    Run_Export(state, "--openmetrics");
}
BENCHMARK(BM_OpenMetrics_Year)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
