// The statistics exports the history program writes instead of opening its window: the JSON
// and the three CSV tables of one span, worked out once for all of them.
#pragma once

#include "span_stats.h"

#include <optional>
#include <ostream>
#include <string>

namespace tazel {

// Files to create or replace; "-" is standard output.
struct Stats_Files {
    std::optional<std::string> Json;
    std::optional<std::string> Profile_Csv;
    std::optional<std::string> Histogram_Csv;
    std::optional<std::string> Gaps_Csv;
};

// Writes every file asked for; false, with the system's reason on `err`, when one cannot be.
bool Write_Stats_Files(const Span_Stats& stats, const Stats_Files& files, std::ostream& err);

} // namespace tazel
