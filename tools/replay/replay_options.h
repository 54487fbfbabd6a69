// The replay's command line: its usage text and the options it gives.
#pragma once

#include "page_list.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tazel::replay {

inline constexpr std::string_view Usage_Text =
    "usage: Tazel_Morvish_Replay [--workdir DIR] [--url TEXT] [--count TEXT] [--view 0|1|2]\n"
    "                            [--raw] [--no-sync] [--quiet | --changes]\n"
    "                            [--files-from LIST] [FILE...]\n"
    "\n"
    "Runs one tick of the monitor's update cycle per FILE, in DIR (default: the current\n"
    "directory), and prints the state after each tick as one line of JSON.\n"
    "\n"
    "  --workdir DIR     where the monitor's files are read and written\n"
    "  --url TEXT        the URL box (default: the monitor's default address)\n"
    "  --count TEXT      the failed-update count box before the first tick (default: 0)\n"
    "  --view N          the view option selected (default: 0)\n"
    "  --raw             FILE's bytes are the web file exactly; by default FILE is the page\n"
    "                    and the web file is written as the fetcher writes it\n"
    "  --no-sync         records, dated logs and excursion files are not synced to the\n"
    "                    disk as the monitor's are; for rebuilds that can simply be run\n"
    "                    again after a crash\n"
    "  --quiet           no line per tick; one line at the end: {\"ticks\", \"processed\"\n"
    "                    (green at the end), \"failed\" (with a reason), \"reasons\" {reason:\n"
    "                    ticks}, \"stopped\", \"records\", \"days\", \"dated_logs\",\n"
    "                    \"excursion_files\", \"first_page_time\", \"last_page_time\"}\n"
    "  --changes         each list gives only its change since the tick before:\n"
    "                    {\"cleared\": emptied first, \"removed\": for Freq_Listbox the number\n"
    "                    of oldest items cut from the front, for Freq_Sorted_Listbox the\n"
    "                    items taken out (one equal item each), \"added\": the new items in\n"
    "                    order, at the end, or for Freq_Sorted_Listbox as [place, item],\n"
    "                    place counted in the list after this tick}; applied in order to\n"
    "                    empty lists, the lines rebuild the lists the full lines print\n"
    "  --files-from LIST the FILEs, one a line, after any on the command line (LIST '-':\n"
    "                    the standard input); blank lines are skipped, and a name is taken\n"
    "                    whole, blanks included, relative to the current directory\n"
    "  FILE              a page; ':keep' leaves the web file as the last tick left it,\n"
    "                    ':missing' removes it (write './:keep' for a file of that name)\n"
    "  --                ends the options\n"
    "\n"
    "Exit status: 0 every tick ran, 3 a tick stopped the program, 2 bad usage (an\n"
    "unknown option, a FILE or a LIST that cannot be read: found before any tick runs,\n"
    "and named), 1 the replay itself failed (a FILE could not be read when its tick\n"
    "came; the ticks before it are whole in DIR's files), 4 DIR is in use by a monitor\n"
    "or another replay (only one may write its files at a time).\n";

// Bad arguments: the message says which; the caller adds the usage text.
class Usage_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What is printed for each tick.
enum class Tick_Lines {
    Whole,   // the window's whole state
    Changes, // the lists by their changes
    None     // nothing: a summary at the end
};

struct Options {
    std::filesystem::path Work_Dir = ".";
    std::string Url; // the monitor's default address unless given
    std::string Count = "0";
    int View = 0;
    bool Raw = false;
    bool Sync = true;
    Tick_Lines Lines = Tick_Lines::Whole;
    bool Help = false;
    Page_List Files;
};

// Throws Usage_Error. A FILE that cannot be read and a DIR that is not a directory are usage
// errors too, found before any tick runs: a replay stopped halfway by a typing error would
// leave DIR's files changed for nothing.
Options Parse_Arguments(const std::vector<std::string>& args);

} // namespace tazel::replay
