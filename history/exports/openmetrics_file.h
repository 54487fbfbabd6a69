// --openmetrics: the span's records written to a file or the standard output in the
// OpenMetrics text format (openmetrics_export.h).
#pragma once

#include "day_stream.h"
#include "history_options.h"

#include <ostream>

namespace tazel {

// Writes options.OpenMetrics; false, with the reason on `err`, when it cannot be written.
bool Write_OpenMetrics_File(Day_Stream& stream, const History_Options& options, std::ostream& err);

} // namespace tazel
