// Tazel_Morvish_Web: the history's web view alone, for the web unit on a box with no screen. It
// takes the history program's serving arguments and links none of its widgets.
#include "history_options.h"
#include "web_server.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace {

constexpr const char* Usage =
    "usage: Tazel_Morvish_Web [DIR | --data-dir] --serve [ADDRESS:]PORT [--auth-file FILE]\n"
    "\n"
    "Serves what the monitor recorded in DIR (default: the current directory) as web pages,\n"
    "JSON, CSV and Prometheus metrics, following the running log, as\n"
    "'Tazel_Morvish_History --serve' does, without a window or a display.\n";

int Usage_Error(const std::string& what) {
    std::cerr << "Tazel_Morvish_Web: " << what << "\nTry 'Tazel_Morvish_Web --help' for more.\n";
    return tazel::History_Exit_Usage;
}

} // namespace

int main(int argc, char** argv) {
    // Every time is a record's own clock, as in the history's window.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    tazel::History_Options options;
    try {
        options = tazel::Parse_History_Arguments({argv + 1, argv + argc});
    } catch (const tazel::History_Usage_Error& e) {
        return Usage_Error(e.what());
    }
    if (options.Help) {
        std::cout << Usage;
        return 0;
    }
    if (options.Exports() || options.Day || options.From || options.To)
        return Usage_Error("the exports and the window's days are the history program's: "
                           "Tazel_Morvish_History");
    if (!options.Serve)
        return Usage_Error("--serve [ADDRESS:]PORT is needed");
    const auto listen = tazel::Read_Listen_Address(*options.Serve);
    if (!listen)
        return Usage_Error("--serve takes [ADDRESS:]PORT, not '" + *options.Serve + "'");
    // Started before the monitor ever ran, the unit serves an empty history rather than fail.
    if (const auto status = tazel::Settle_Directory(options, "Tazel_Morvish_Web", std::cerr))
        return *status;
    // The history program becomes this one to serve, keeping its own name first: the server
    // then speaks under the name its user ran.
    const bool for_history = std::filesystem::path(argv[0]).filename() == "Tazel_Morvish_History";
    tazel::Web_Server_Options serve{*listen,
                                    {},
                                    std::chrono::milliseconds(1000),
                                    for_history ? "Tazel_Morvish_History" : "Tazel_Morvish_Web"};
    if (options.Auth_File)
        serve.Auth_File = *options.Auth_File;
    return tazel::Serve_History(options.Dir, serve, std::cerr);
}
