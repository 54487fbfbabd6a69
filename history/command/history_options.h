// Tazel_Morvish_History's command line: a directory to open and, instead of the window, the
// exports it can write.
#pragma once

#include "record_time.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

inline constexpr std::string_view History_Usage_Text =
    "usage: Tazel_Morvish_History [DIR | --data-dir] [--day YYYY-MM-DD] [--from YYYY-MM-DD] [--to "
    "YYYY-MM-DD]\n"
    "                             [--png FILE] [--events-csv FILE] [--records-csv FILE]\n"
    "                             [--stats-json FILE] [--profile-csv FILE] [--histogram-csv FILE]\n"
    "                             [--gaps-csv FILE] [--report FILE.pdf] [--paper a4|letter]\n"
    "                             [--sustained-minutes N] [--gap-minutes N] [--statistics]\n"
    "                             [--openmetrics FILE]\n"
    "       Tazel_Morvish_History [DIR | --data-dir] --serve [ADDRESS:]PORT [--auth-file FILE]\n"
    "\n"
    "Shows what the monitor recorded in DIR (default: the current directory): the days found,\n"
    "newest first, each day's charts, excursion events and summary, and a summary per day for a\n"
    "span of days. It only reads the monitor's files.\n"
    "\n"
    "  --data-dir         DIR is the user's data directory, where the monitor's menu entry and\n"
    "                     service record: $XDG_DATA_HOME/tazel-morvish\n"
    "  --day DAY          the day to show first, or to draw with --png\n"
    "  --from DAY, --to DAY\n"
    "                     the span of days of the exports and of the range view, both\n"
    "                     inclusive (default: every day; with --day alone, that day)\n"
    "  --statistics       opens the window on its Statistics tab, of --from/--to's span\n"
    "                     (default: the last 30 days found)\n"
    "  --png FILE         draws the charts of --day into a 1200x1000 picture, without a window\n"
    "                     or a display, in the format its name asks for: .png, .jpg or .jpeg,\n"
    "                     .svg, .pdf (- writes PNG to standard output)\n"
    "  --events-csv FILE  writes the excursion events that show on the span's days:\n"
    "                     side,start,end,minutes,extreme_hz,extreme_at\n"
    "  --records-csv FILE writes the records of the span's days: time,zone,frequency_hz,\n"
    "                     time_error_s,demand_mw,capacity_mw,wind_mw,wind_percent,dc_e_mw,\n"
    "                     dc_l_mw,dc_n_mw,dc_r_mw,dc_s_mw,dc_net_mw\n"
    "  --stats-json FILE  writes the statistics of the span's minutes as JSON: distribution,\n"
    "                     profiles around the hour and the day, sustained excursions, data\n"
    "                     quality, tables by day and month (see the README's Statistics)\n"
    "  --profile-csv FILE writes the profiles around the hour and the day:\n"
    "                     profile,minute,count,mean_mhz,lowest_mhz,highest_mhz\n"
    "  --histogram-csv FILE\n"
    "                     writes the deviations from 60 Hz in 1 mHz bins: bin_mhz,count\n"
    "  --gaps-csv FILE    writes the gaps in the span's minutes: start,end,minutes\n"
    "  --report FILE      writes a PDF report of the span's statistics: tables, histogram,\n"
    "                     profile around the hour, heatmap, sustained excursions, data quality\n"
    "  --paper a4|letter  the report's paper (default a4)\n"
    "  --sustained-minutes N\n"
    "                     the shortest excursion event counted as sustained (default 5)\n"
    "  --gap-minutes N    the fewest missing minutes in a row listed as a gap (default 10)\n"
    "  --openmetrics FILE writes the records of the span's days in the OpenMetrics text\n"
    "                     format, with the names and units of /metrics and each record's\n"
    "                     time as the sample's timestamp, for a time-series database\n"
    "  FILE               a file to create or replace; - writes to standard output\n"
    "  --serve [ADDRESS:]PORT\n"
    "                     serves the records as web pages, JSON, CSV and Prometheus metrics,\n"
    "                     without a window, following the running log; ADDRESS is 127.0.0.1\n"
    "                     unless given, PORT 0 takes a free port\n"
    "  --auth-file FILE   with --serve: every request needs HTTP basic authentication with\n"
    "                     the user and password of the file's first line, user:password\n"
    "\n"
    "With any of the exports, --png to --openmetrics, the exports are written and no window\n"
    "opens. CSV files have a header row, CR LF line ends and RFC 4180 quoting; times are ISO\n"
    "8601 with the zone's offset where the zone is known, values as the records wrote them.\n"
    "\n"
    "Exit status: 0 done, 1 an export could not be written, 2 bad usage, 3 DIR is missing or\n"
    "cannot be read, 4 the day of --png has no records.\n";

// Bad arguments: the message says which, in one line; the caller adds a hint to --help.
class History_Usage_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct History_Options {
    std::filesystem::path Dir = ".";
    std::optional<Day_Key> Day;
    std::optional<Day_Key> From;
    std::optional<Day_Key> To;
    std::optional<std::string> Png_File;
    std::optional<std::string> Events_Csv;
    std::optional<std::string> Records_Csv;
    std::optional<std::string> Stats_Json;
    std::optional<std::string> Profile_Csv;
    std::optional<std::string> Histogram_Csv;
    std::optional<std::string> Gaps_Csv;
    std::optional<std::string> Report;
    bool Letter = false; // the report on US Letter rather than A4
    int Sustained_Minutes = 5;
    int Gap_Minutes = 10;
    std::optional<std::string> OpenMetrics;
    std::optional<std::string> Serve; // [ADDRESS:]PORT, checked by the server
    std::optional<std::string> Auth_File;
    bool Data_Dir = false;   // Dir is to be the user's data directory
    bool Statistics = false; // the window opens on its Statistics tab
    bool Help = false;

    bool Exports() const {
        return Png_File || Events_Csv || Records_Csv || OpenMetrics || Stats_Exports();
    }
    bool Stats_Exports() const {
        return Stats_Json || Profile_Csv || Histogram_Csv || Gaps_Csv || Report;
    }
};

// The pictures --png can write, told by the file's name.
enum class Picture_Format { Png, Jpeg, Svg, Pdf };
// "-" is PNG; none for a name whose format is not one of them.
std::optional<Picture_Format> Picture_Format_Of(std::string_view file);

inline constexpr int History_Exit_Export_Failed = 1;
inline constexpr int History_Exit_Usage = 2;
inline constexpr int History_Exit_No_Directory = 3;
inline constexpr int History_Exit_No_Records = 4;

// Throws History_Usage_Error.
History_Options Parse_History_Arguments(const std::vector<std::string>& args);

// Settles options.Dir: for --data-dir the user's data directory, made when missing (opened
// before the monitor ever ran, the history is empty, not an error). Nothing when there is a
// directory to read; otherwise the exit status, with the reason on `err` under `program`.
std::optional<int> Settle_Directory(History_Options& options, std::string_view program,
                                    std::ostream& err);

} // namespace tazel
