// Tazel_Morvish_Replay: the monitor's update cycle over saved pages, without a window. Each
// FILE is put into the web file and one tick runs on it; after each tick the window's state and
// the monitor's state are printed as one line of JSON.
#pragma once

#include "list_output.h"
#include "monitor.h"
#include "page_list.h"

#include <filesystem>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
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
    "  --no-sync         records are not synced to the disk one by one, as the monitor's\n"
    "                    are; for rebuilds that can simply be run again after a crash\n"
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

// Leaves the web file in DIR as the tick for `file` should find it. Throws std::system_error.
void Prepare_Web_File(const Options& options, std::string_view file);

// Text as JSON strings hold it: valid UTF-8 sequences are kept, and every other byte becomes
// the character U+0000 + its value, so a page in an 8-bit code page still prints, and each
// byte can be read back from its \u00XX escape.
std::string Json_Text(std::string_view bytes);

// One tick's line: tick number (from 1), the message of a tick that stopped the program, and
// the window's and the monitor's state.
nlohmann::ordered_json Render(const Monitor& m, int tick,
                              const std::optional<std::string>& stopped);

// The lines as printed: plain ASCII, every character beyond it escaped.
std::string Json_Line(const nlohmann::ordered_json& line);

// The tick lines as Run prints them, each list's JSON text kept from tick to tick: a whole line
// is Json_Line(Render(...)) byte for byte.
class Tick_Line_Writer {
public:
    explicit Tick_Line_Writer(Tick_Lines lines);
    // Appends the line for the tick just run, with its line end.
    void Append(std::string& out, const Monitor& m, int tick,
                const std::optional<std::string>& stopped);

private:
    Tick_Lines lines_;
    std::vector<List_Output> lists_; // one for each of Form1_Lists
};

// Runs every tick; returns the exit status. `out` gets the JSON lines, `err` the messages.
int Run(const Options& options, std::ostream& out, std::ostream& err);

// The whole program: arguments to exit status.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tazel::replay
