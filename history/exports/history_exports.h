// The exports Tazel_Morvish_History writes instead of opening its window.
#pragma once

#include "csv_export.h"
#include "day_stream.h"
#include "history_options.h"
#include "span_stats.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace tazel {

// What only Qt can draw: a day's picture (--png) and the statistics' report (--report). The
// window's program hands these in; the history program, which links no Qt, hands such a
// command to the window's program instead (Needs_Drawing).
struct Drawn_Exports {
    std::function<bool(const Streamed_Day& day, const Zone_Table& zones,
                       const std::filesystem::path& dir, const std::string& file,
                       std::ostream& err)>
        Day_Picture;
    std::function<bool(const Span_Stats& stats, const History_Options& options, std::ostream& err)>
        Report;
};

inline bool Needs_Drawing(const History_Options& options) {
    return options.Png_File.has_value() || options.Report.has_value();
}

// Writes every export the options ask for and returns the exit status; messages go to `err`.
// The logs are read once, day by day, for all of them. A drawn export asked for without its
// drawer is a fault of the caller's (std::logic_error).
int Write_Exports(const History_Options& options, std::ostream& err,
                  const Drawn_Exports& drawn = {});

// Writes one export to `file` ("-": standard output) through `write`, which returns how many
// rows (or records) it wrote; false, with the system's reason on `err`, when it cannot.
bool Write_Export_File(const std::string& file, const std::function<size_t(std::ostream&)>& write,
                       std::ostream& err);

} // namespace tazel
