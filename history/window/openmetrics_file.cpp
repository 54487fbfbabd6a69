/*
 * Writes the OpenMetrics export of the chosen days to the file named in the options, or to
 * standard output when that name is "-". Any stream failure becomes one line on `err` and a false
 * result. A true result with no matching records still leaves a file, so a warning tells the user
 * it holds only the end marker.
 */
#include "openmetrics_file.h"

#include "openmetrics_export.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace tazel {

bool Write_OpenMetrics_File(Day_Stream& stream, const History_Options& options, std::ostream& err) {
    const std::string& file = *options.OpenMetrics;
    size_t records = 0;
    try {
        if (file == "-") {
            records = Write_OpenMetrics(stream, options.From, options.To, std::cout);
            std::cout.flush();
            if (!std::cout)
                throw std::ios_base::failure("standard output");
        } else {
            // Cleared first, so a nonzero errno after the open or the close comes from that call
            // and not from an earlier one.
            errno = 0;
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            if (!out)
                throw std::ios_base::failure(errno ? std::strerror(errno) : "cannot create it");
            records = Write_OpenMetrics(stream, options.From, options.To, out);
            errno = 0;
            out.close();
            if (!out)
                throw std::ios_base::failure(errno ? std::strerror(errno) : "cannot write it");
        }
    } catch (const std::ios_base::failure& e) {
        // The stream's own text ("iostream error") tells nobody anything: the system's does.
        const std::string why = errno ? std::strerror(errno) : e.what();
        err << "Tazel_Morvish_History: cannot write '" << file << "': " << why << '\n';
        return false;
    }
    if (records == 0)
        err << "Tazel_Morvish_History: no record matched: '" << file << "' holds # EOF only\n";
    return true;
}

} // namespace tazel
