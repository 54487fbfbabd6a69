// The statistics of a span as a PDF report a person prints or sends: the span and directory,
// the tables, the histogram, the profile around the hour with its lowest-highest band, the
// heatmap of day by hour, the sustained excursions and the data-quality list.
#pragma once

#include "span_stats.h"

#include <ostream>
#include <string>

namespace tazel {

enum class Paper { A4, Letter };

// Writes the report to `file`; false, with the reason on `err`, when it cannot. Needs no
// display: without a QGuiApplication it makes one on the offscreen platform.
bool Write_Stats_Report(const Span_Stats& stats, const std::string& directory, Paper paper,
                        const std::string& file, std::ostream& err);

} // namespace tazel
