// Tazel_Morvish_1's command line: where its files go, and whether it may open a window.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

inline constexpr std::string_view Monitor_Usage_Text =
    "usage: Tazel_Morvish_1 [--workdir DIR | --data-dir] [--no-window]\n"
    "\n"
    "Watches the grid-conditions page every 30 seconds and records it in its working directory\n"
    "(default: the current directory).\n"
    "\n"
    "  --workdir DIR  records in DIR, which must exist\n"
    "  --data-dir     records in the user's data directory, $XDG_DATA_HOME/tazel-morvish\n"
    "                 (~/.local/share/tazel-morvish), made if missing\n"
    "  --no-window    shows no window and no dialog (as with QT_QPA_PLATFORM=offscreen):\n"
    "                 a message that would need one goes to the standard error, and the\n"
    "                 monitor exits\n"
    "\n"
    "Exit status: 0 closed, 1 stopped by a failure it cannot go on after, 2 bad usage,\n"
    "3 the directory is missing or cannot be made, 4 another monitor records in the directory.\n";

inline constexpr int Monitor_Exit_Stopped = 1;
inline constexpr int Monitor_Exit_Usage = 2;
inline constexpr int Monitor_Exit_No_Directory = 3;
inline constexpr int Monitor_Exit_In_Use = 4;

// Bad arguments: the message says which, in one line.
class Monitor_Usage_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Monitor_Options {
    std::optional<std::filesystem::path> Work_Dir; // --workdir
    bool Data_Dir = false;                         // --data-dir
    bool No_Window = false;
    bool Help = false;
};

// Throws Monitor_Usage_Error.
Monitor_Options Parse_Monitor_Arguments(const std::vector<std::string>& args);

} // namespace tazel
