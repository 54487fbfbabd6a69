// Tazel_Morvish_History's command line: a directory to open and, instead of the window, the
// exports it can write.
#pragma once

#include "record_time.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

// Kept in step with the code by hand: the picture size it states matches Png_Width by Png_Height,
// and the exit statuses it lists match the History_Exit_ constants below.
inline constexpr std::string_view History_Usage_Text =
    "usage: Tazel_Morvish_History [DIR | --data-dir] [--day YYYY-MM-DD] [--from YYYY-MM-DD] [--to "
    "YYYY-MM-DD]\n"
    "                             [--png FILE] [--events-csv FILE] [--records-csv FILE]\n"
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
    "                     inclusive (default: every day)\n"
    "  --png FILE         draws the charts of --day into a 1200x1000 picture, without a window\n"
    "                     or a display\n"
    "  --events-csv FILE  writes the excursion events that show on the span's days:\n"
    "                     side,start,end,minutes,extreme_hz,extreme_at\n"
    "  --records-csv FILE writes the records of the span's days: time,zone,frequency_hz,\n"
    "                     time_error_s,demand_mw,capacity_mw,wind_mw,wind_percent,dc_e_mw,\n"
    "                     dc_l_mw,dc_n_mw,dc_r_mw,dc_s_mw,dc_net_mw\n"
    "  FILE               a file to create or replace; - writes to standard output\n"
    "\n"
    "With any of --png, --events-csv and --records-csv the exports are written and no window\n"
    "opens. CSV files have a header row, CR LF line ends and RFC 4180 quoting; times are ISO\n"
    "8601 with the zone's offset where the zone is known, values as the records wrote them.\n"
    "\n"
    "Exit status: 0 done, 1 an export could not be written, 2 bad usage, 3 DIR is missing or\n"
    "cannot be read, 4 the day of --png has no records.\n";

// Bad arguments: the message says which; the caller adds the usage text.
class History_Usage_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each flag not given stays unset, and Dir stays "." (the current directory).
struct History_Options {
    std::filesystem::path Dir = ".";
    // Write_Exports dereferences Day whenever Png_File is set, so options with --png must also
    // carry a day.
    std::optional<Day_Key> Day;
    // Both ends are inclusive; an unset end leaves the span open on that side, so with neither set
    // every day is covered.
    std::optional<Day_Key> From;
    std::optional<Day_Key> To;
    // For each file name, "-" means standard output; any other name is created or truncated.
    std::optional<std::string> Png_File;
    std::optional<std::string> Events_Csv;
    std::optional<std::string> Records_Csv;
    bool Data_Dir = false; // Dir is to be the user's data directory
    bool Help = false;

    // Any one of the three files being set is what turns a run into exports with no window; --day,
    // --from and --to alone still open the window.
    bool Exports() const { return Png_File || Events_Csv || Records_Csv; }
};

// Exit statuses of the program; 0, all done, has no name. Write_Exports returns 1, 3 and 4, and 2
// goes with History_Usage_Error.
inline constexpr int History_Exit_Export_Failed = 1;
inline constexpr int History_Exit_Usage = 2;
inline constexpr int History_Exit_No_Directory = 3;
inline constexpr int History_Exit_No_Records = 4;

// Throws History_Usage_Error.
History_Options Parse_History_Arguments(const std::vector<std::string>& args);

} // namespace tazel
