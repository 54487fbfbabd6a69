// From choosing a day in the history window to its charts painted, for full days of a year's
// logs, against the floor of painting the window again with nothing chosen. Offscreen: the
// painting is Qt's own raster work, without a display.
#include "history_window.h"
#include "temp_dir.h"
#include "year_logs.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

using tazel::testing::Temp_Dir;

struct Window_On_A_Year {
    Temp_Dir Dir;
    std::unique_ptr<tazel::History_Window> Window;
};

Window_On_A_Year& The_Window() {
    static auto* window = [] {
        // The charts show the records' own clocks, offscreen: no zone, no display.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "history_window_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        auto* w = new Window_On_A_Year;
        tazel::bench::Write_Year_Logs(w->Dir.Path());
        w->Window = std::make_unique<tazel::History_Window>(w->Dir.Path(), std::nullopt,
                                                            std::nullopt, std::nullopt);
        w->Window->resize(1280, 860);
        w->Window->show();
        return w;
    }();
    return *window;
}

void BM_Floor_Paint_Window(benchmark::State& state) {
    auto& window = *The_Window().Window;
    window.Show_Day({2013, 6, 1});
    for (auto _ : state) {
        const QPixmap picture = window.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
}
BENCHMARK(BM_Floor_Paint_Window)->Unit(benchmark::kMillisecond);

// Two full days in turn, so that every choice is a change of day.
void BM_Choose_Day_To_Painted_Charts(benchmark::State& state) {
    auto& window = *The_Window().Window;
    const tazel::Day_Key days[2] = {{2013, 6, 1}, {2013, 6, 2}};
    int turn = 0;
    for (auto _ : state) {
        window.Show_Day(days[turn ^= 1]);
        const QPixmap picture = window.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
}
BENCHMARK(BM_Choose_Day_To_Painted_Charts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
