// Tazel_Morvish_1's command line: where its files go, and whether it may open a window.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

// Its exit statuses are the values of the constants below; 0, closed, has no constant here.
inline constexpr std::string_view Monitor_Usage_Text =
    "usage: Tazel_Morvish_1 [--workdir DIR | --data-dir] [--no-window]\n"
    "                       [--metrics [ADDRESS:]PORT]\n"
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
    "  --metrics [ADDRESS:]PORT\n"
    "                 answers GET /metrics on PORT with the monitor's update health in\n"
    "                 Prometheus' text format; on 127.0.0.1 unless an IPv4 ADDRESS is given\n"
    "\n"
    "Exit status: 0 closed, 1 stopped by a failure it cannot go on after, 2 bad usage,\n"
    "3 the directory is missing or cannot be made, 4 another monitor records in the directory,\n"
    "5 the --metrics address cannot be listened on.\n";

inline constexpr int Monitor_Exit_Stopped = 1;
inline constexpr int Monitor_Exit_Usage = 2;
inline constexpr int Monitor_Exit_No_Directory = 3;
inline constexpr int Monitor_Exit_In_Use = 4;
inline constexpr int Monitor_Exit_No_Metrics = 5;

// Bad arguments: the message says which, in one line.
class Monitor_Usage_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where --metrics listens: an IPv4 address in dotted form and a port.
struct Metrics_Address {
    // Kept when --metrics gives only a port.
    std::string Host = "127.0.0.1";
    // 0 until parsed; Parse_Monitor_Arguments refuses 0, so a parsed address always has a port
    // from 1 to 65535.
    int Port = 0;

    // Compares both host text and port, as the tests do.
    bool operator==(const Metrics_Address&) const = default;
};

struct Monitor_Options {
    // Empty means the current directory, per the usage text; never set together with Data_Dir by a
    // successful parse.
    std::optional<std::filesystem::path> Work_Dir; // --workdir
    bool Data_Dir = false;                         // --data-dir
    bool No_Window = false;
    // When true, parsing stopped at --help, so options after it were not read.
    bool Help = false;
    // Set only by --metrics; absent means no metrics server.
    std::optional<Metrics_Address> Metrics; // off unless given
};

// Throws Monitor_Usage_Error.
Monitor_Options Parse_Monitor_Arguments(const std::vector<std::string>& args);

} // namespace tazel
