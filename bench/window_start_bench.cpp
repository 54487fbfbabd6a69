// Opening the history window on ten years of logs, as a user does: the time until the day being
// recorded is shown, the time and the processor time until every log is read, and the most
// memory the process ever held. Run it under a display (xvfb-run) to count what the window
// system costs too; without one it paints offscreen.
#include "history_window.h"
#include "ten_year_logs.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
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
        // Looked at every few milliseconds from a running event loop, which sleeps in between
        // as the program's own does: a loop spinning on processEvents would count its own
        // processor time as the window's.
        auto wait_until = [&](auto done, std::chrono::seconds limit) {
            QEventLoop loop;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (done() || Clock::now() - start > limit)
                    loop.quit();
            });
            look.start(2);
            loop.exec();
        };
        wait_until([&] { return window.Shown_Day().has_value(); }, std::chrono::seconds(60));
        const auto shown = Clock::now();
        wait_until([&] { return !window.Reading(); }, std::chrono::seconds(120));
        if (window.Reading()) {
            state.SkipWithError("the ten years were not read");
            break;
        }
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
