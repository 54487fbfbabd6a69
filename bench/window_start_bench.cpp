// Opening the history window on ten years of logs, as a user does: the time until the day being
// recorded is shown, the time and the processor time until every log is read, and the most
// memory the process ever held. Run it under a display (xvfb-run) to count what the window
// system costs too; without one it paints offscreen.
#include "history_window.h"
#include "ten_year_logs.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double Cpu_Seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Peak_Resident_Bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) * 1024;
    return -1;
}

// One window a process: the peak of a second would hide under the first's.
void BM_Window_Ten_Years(benchmark::State& state) {
    const auto& dirs = tazel::bench::The_Directories();
    static int argc = 1;
    static char name[] = "window_start_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double first_day = 0, all_read = 0, cpu = 0;
    for (auto _ : state) {
        const double cpu_start = Cpu_Seconds();
        const auto start = Clock::now();
        tazel::History_Window window(dirs.Ten_Years, std::nullopt, std::nullopt, std::nullopt);
        window.resize(1280, 860);
        window.show();
        while (!window.Shown_Day() && Clock::now() - start < std::chrono::seconds(60))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto shown = Clock::now();
        if (!window.Wait_For_First_Read(120000)) {
            state.SkipWithError("the ten years were not read");
            break;
        }
        QApplication::processEvents();
        cpu = Cpu_Seconds() - cpu_start;
        first_day = std::chrono::duration<double>(shown - start).count();
        all_read = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(first_day);
    }
    state.counters["first_day_s"] = first_day;
    state.counters["all_read_s"] = all_read;
    state.counters["cpu_s"] = cpu;
    state.counters["peak_resident_MB"] = Peak_Resident_Bytes() / 1e6;
}
BENCHMARK(BM_Window_Ten_Years)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
