// Runs of simulated pages, one for each 30-second tick, made by the same simulation the page
// server serves from: a benchmark or a memory check replays exactly what a long run would read.
#pragma once

#include "page_simulation.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tazel::page_runs {

inline constexpr int Tick_Seconds = 30;
inline constexpr int Ticks_Per_Day = 24 * 3600 / Tick_Seconds;
inline constexpr int Week_Ticks = 7 * Ticks_Per_Day;
inline constexpr std::uint64_t Page_Seed = 7;

// Noon, so that the first minute of the run is recorded too, on a Saturday late in December:
// a week crosses seven changes of day, one of them a change of year. Ticks fall at :15 and :45,
// two readings of every minute, as the monitor sees the page.
inline std::int64_t Run_Start() {
    return Civil_Epoch_Seconds(2013, 12, 28, 12, 0, 15);
}

inline std::string Tick_Page(int tick) {
    return Simulated_Page(Run_Start() + std::int64_t{tick} * Tick_Seconds, Page_Seed);
}

// "page_00000.html" onwards: names that sort in the order of the ticks.
inline std::string Page_File_Name(int tick) {
    char name[32];
    std::snprintf(name, sizeof name, "page_%05d.html", tick);
    return name;
}

// Writes the pages of ticks 0 to count - 1 into `dir`; returns their names in order.
inline std::vector<std::string> Write_Page_Files(const std::filesystem::path& dir, int count) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int tick = 0; tick < count; ++tick) {
        names.push_back(Page_File_Name(tick));
        const std::string page = Tick_Page(tick);
        std::ofstream out(dir / names.back(), std::ios::binary | std::ios::trunc);
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write " + (dir / names.back()).string());
    }
    return names;
}

} // namespace tazel::page_runs
