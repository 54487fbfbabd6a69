/*
 * Writes one span's statistics to the files the caller names. The JSON text is built whole by
 * Stats_Json, and each CSV table is written by its writer into a string stream. Every text then
 * goes through Write_File. Each requested file is tried even after an earlier one fails, and the
 * result is true only if all of them were written.
 */
#include "stats_exports.h"

#include "stats_csv.h"
#include "stats_json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tazel {

namespace {

bool Write_File(const std::string& file, const std::string& text, std::ostream& err) {
    // errno is cleared first so that a failure with no system error reports the fixed wording
    // instead of a stale reason from an earlier call.
    errno = 0;
    bool written;
    if (file == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        written = static_cast<bool>(std::cout);
    } else {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing before the stream is tested means a failed final flush counts as a failure.
        out.close();
        written = static_cast<bool>(out);
    }
    if (!written)
        err << "Tazel_Morvish_History: cannot write '" << file
            << "': " << (errno ? std::strerror(errno) : "cannot write it") << '\n';
    return written;
}

template <typename Write>
bool Write_Table(const std::optional<std::string>& file, const Span_Stats& stats, Write&& write,
                 std::ostream& err) {
    // An absent file name means the table is not wanted, which counts as success.
    if (!file)
        return true;
    std::ostringstream text;
    write(stats, text);
    return Write_File(*file, text.str(), err);
}

} // namespace

bool Write_Stats_Files(const Span_Stats& stats, const Stats_Files& files, std::ostream& err) {
    bool written = true;
    if (files.Json)
        written &= Write_File(*files.Json, Stats_Json(stats), err);
    written &= Write_Table(files.Profile_Csv, stats, Write_Profile_Csv, err);
    written &= Write_Table(files.Histogram_Csv, stats, Write_Histogram_Csv, err);
    written &= Write_Table(files.Gaps_Csv, stats, Write_Gaps_Csv, err);
    return written;
}

} // namespace tazel
