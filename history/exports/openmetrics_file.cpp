/*
 * Writes the --openmetrics export through Write_Export_File, and notes on `err` when no record
 * fell in the span.
 */
#include "openmetrics_file.h"

#include "history_exports.h"
#include "openmetrics_export.h"

namespace tazel {

bool Write_OpenMetrics_File(Day_Stream& stream, const History_Options& options, std::ostream& err) {
    const std::string& file = *options.OpenMetrics;
    size_t records = 0;
    if (!Write_Export_File(
            file,
            [&](std::ostream& out) {
                records = Write_OpenMetrics(stream, options.From, options.To, out);
                return records;
            },
            err))
        return false;
    // An empty span is still a success; the file then holds only the format's end marker.
    if (records == 0)
        err << "Tazel_Morvish_History: no record matched: '" << file << "' holds # EOF only\n";
    return true;
}

} // namespace tazel
