// A monitor in a working directory of its own, outside any test fixture: for tables whose cases
// each need a fresh start, and for a second monitor beside a fixture's.
#pragma once

#include "exchange_files.h"
#include "pages.h"
#include "temp_dir.h"
#include "text_lines.h"
#include "tick_runner.h"
#include "update_cycle.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tazel::testing {

struct Cycle_Run {
    Temp_Dir dir;
    Monitor m{dir.Path(), [] {}};
    // Ticks as the window's timer does, so each outcome carries the page's health.
    Tick_Runner runner{m};
    Tick_Outcome last; // what the last tick did

    // Leaves the page as a fetcher would, then ticks.
    void Tick(const Page_Values& values) {
        Write_Fetched_Web_File(m.Work_Dir, "u", Page(values));
        Tick_As_Is();
    }
    // A tick on whatever the web file holds: erased, after a tick. A stop the test did not
    // ask for fails it, as the cycle's own exception would.
    void Tick_As_Is() {
        last = runner.Run();
        if (last.Stopped)
            throw std::runtime_error("the tick stopped the program: " + *last.Stopped);
    }
    const std::string& Failed_Count() const { return m.Form.SUCCESS_Textbox.Text; }
    std::string Read(std::string_view name) const { return dir.Read(name); }
    std::string Running_Log() const { return Read("Tazel_System_Conditions_Output.txt"); }
    // The record lines of the running log: everything but its restart and begin lines.
    std::vector<std::string> Records() const {
        std::vector<std::string> records;
        for (auto& line : Split_Lines(Running_Log()))
            if (line != "RESTART" && !line.starts_with("Begin "))
                records.push_back(line);
        return records;
    }
    // The names in the working directory that begin with `prefix`, in byte order.
    std::vector<std::string> Files(std::string_view prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(prefix))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The page values with the timestamp replaced.
inline Page_Values Stamped(std::string stamp, Page_Values values = {}) {
    values.Stamp = std::move(stamp);
    return values;
}

} // namespace tazel::testing
