/*
 * Writes the one-shot exports a run asks for. Write_Export_File sends a writer callback's output
 * to standard output or to a truncated file, and turns stream failures into a message on `err` and
 * false. Write_Exports opens one Day_Stream over the directory and hands it in turn to each
 * export: the CSV writers, one statistics pass shared by the statistics files and the report, the
 * OpenMetrics writer and the day picture. One failed export does not stop the later ones, but the
 * run then ends with History_Exit_Export_Failed. The picture and the report come from the
 * Drawn_Exports callbacks.
 */
#include "history_exports.h"

#include "csv_export.h"
#include "history_stats.h"
#include "openmetrics_file.h"
#include "stats_exports.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace tazel {

namespace {

constexpr const char* Program = "Tazel_Morvish_History: ";

// One CSV export, saying on `err` when no row matched.
bool Write_Csv(const std::string& file, const char* what,
               const std::function<size_t(std::ostream&)>& write, std::ostream& err) {
    // Set from the writer's return. If the write fails, Write_Export_File returns false and the
    // count is not used.
    size_t rows = 0;
    const bool written = Write_Export_File(
        file,
        [&](std::ostream& out) {
            rows = write(out);
            return rows;
        },
        err);
    // A file holding only its header still counts as written; the note on `err` is the only sign
    // that nothing matched.
    if (written && rows == 0)
        err << Program << "no " << what << " matched: '" << file << "' has the header only\n";
    return written;
}

} // namespace

bool Write_Export_File(const std::string& file, const std::function<size_t(std::ostream&)>& write,
                       std::ostream& err) {
    try {
        // "-" always means standard output, so no file of that name can be written.
        if (file == "-") {
            write(std::cout);
            std::cout.flush();
            // The flush is checked so that a failure such as a closed pipe surfaces here, not at
            // exit.
            if (!std::cout)
                throw std::ios_base::failure("standard output");
        } else {
            // Cleared first so that an errno left over from an earlier call is not reported as the
            // reason.
            errno = 0;
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            if (!out)
                throw std::ios_base::failure(errno ? std::strerror(errno) : "cannot create it");
            write(out);
            errno = 0;
            // Closing flushes the last buffer, so some write errors appear only after this call.
            out.close();
            if (!out)
                throw std::ios_base::failure(errno ? std::strerror(errno) : "cannot write it");
        }
    } catch (const std::ios_base::failure& e) {
        // The stream's own text ("iostream error") tells nobody anything: the system's does.
        const std::string why = errno ? std::strerror(errno) : e.what();
        err << Program << "cannot write '" << file << "': " << why << '\n';
        return false;
    }
    return true;
}

int Write_Exports(const History_Options& options, std::ostream& err, const Drawn_Exports& drawn) {
    // Checked before anything is read, so the caller's mistake is caught even when the directory
    // is missing.
    if ((options.Png_File && !drawn.Day_Picture) || (options.Report && !drawn.Report))
        throw std::logic_error("a picture or a report asked for without Qt to draw it");
    // Read day by day and dropped: a one-shot export holds about a day, never the years.
    std::optional<Day_Stream> stream;
    try {
        // Opening the stream throws std::system_error when the directory cannot be read; that gets
        // its own exit status, distinct from a failed export.
        stream.emplace(options.Dir);
    } catch (const std::system_error& e) {
        err << Program << "cannot read '" << options.Dir.string() << "': " << e.what() << '\n';
        return History_Exit_No_Directory;
    }
    std::optional<Streamed_Day> picture;
    if (options.Png_File) {
        // Read before any export is written, so a day without records ends the run with
        // History_Exit_No_Records before any file is created or truncated.
        picture = Stream_One_Day(*stream, *options.Day);
        if (picture->Day.Records.empty()) {
            err << Program << "no records of " << Day_Text(*options.Day) << " in '"
                << options.Dir.string() << "'\n";
            return History_Exit_No_Records;
        }
    }
    // Combined with &= so every export asked for is attempted even after an earlier one failed.
    bool written = true;
    if (options.Events_Csv)
        written &= Write_Csv(
            *options.Events_Csv, "excursion event",
            [&](std::ostream& out) {
                return Write_Events_Csv(*stream, options.From, options.To, out);
            },
            err);
    if (options.Records_Csv)
        written &= Write_Csv(
            *options.Records_Csv, "record",
            [&](std::ostream& out) {
                return Write_Records_Csv(*stream, options.From, options.To, out);
            },
            err);
    if (options.Stats_Exports()) {
        // One reading of the span for every statistics export.
        const Span_Stats stats = Stats_Of_Stream(
            *stream, options.From, options.To,
            {.Sustained_Minutes = options.Sustained_Minutes, .Gap_Minutes = options.Gap_Minutes});
        written &= Write_Stats_Files(
            stats,
            {options.Stats_Json, options.Profile_Csv, options.Histogram_Csv, options.Gaps_Csv},
            err);
        if (options.Report)
            written &= drawn.Report(stats, options, err);
    }
    if (options.OpenMetrics)
        written &= Write_OpenMetrics_File(*stream, options, err);
    // The picture is drawn from the day read at the start, using the stream's zone table.
    if (picture)
        written &=
            drawn.Day_Picture(*picture, stream->Zones(), options.Dir, *options.Png_File, err);
    return written ? 0 : History_Exit_Export_Failed;
}

} // namespace tazel
