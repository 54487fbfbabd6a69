// The records of a span of days in the OpenMetrics text format, for loading years of them into a
// time-series database (promtool tsdb create-blocks-from openmetrics, VictoriaMetrics' import):
// the names, labels and units of the web view's /metrics, each record's page time as the
// sample's timestamp, and the closing "# EOF".
#pragma once

#include "day_stream.h"

#include <optional>
#include <ostream>

namespace tazel {

// Every record of the days from `from` to `to` (inclusive; open ends take every day), read once;
// each series is gathered apart, beyond a megabyte in a temporary file (TMPDIR), so a long span
// needs temporary space of about the export's size. A span without records writes "# EOF" alone.
// Returns the records written; throws std::ios_base::failure when `out` cannot be written.
size_t Write_OpenMetrics(Day_Stream& stream, std::optional<Day_Key> from, std::optional<Day_Key> to,
                         std::ostream& out);

} // namespace tazel
