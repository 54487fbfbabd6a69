#include "history_run.h"

#include "web_server.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

namespace tazel {

namespace {

constexpr const char* Program = "Tazel_Morvish_History";

int Usage_Error(const std::string& what) {
    // One line that names the fault: the whole usage would bury it.
    std::cerr << Program << ": " << what << "\nTry '" << Program << " --help' for more.\n";
    return History_Exit_Usage;
}

} // namespace

int Run_History_Command(int argc, char** argv, const Drawn_Exports& drawn,
                        const std::function<int(const History_Options&)>& rest) {
    // Every time shown is a record's own clock; the machine's zone has no part in any of them,
    // and the charts' time axes would shift by it.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    History_Options options;
    try {
        options = Parse_History_Arguments({argv + 1, argv + argc});
    } catch (const History_Usage_Error& e) {
        return Usage_Error(e.what());
    }
    if (options.Help) {
        std::cout << History_Usage_Text;
        return 0;
    }
    if (const auto status = Settle_Directory(options, Program, std::cerr))
        return *status;
    const bool can_draw = drawn.Day_Picture && drawn.Report;
    if (options.Exports() && (can_draw || !Needs_Drawing(options)))
        return Write_Exports(options, std::cerr, drawn);
    if (options.Serve) {
        const auto listen = Read_Listen_Address(*options.Serve);
        if (!listen)
            return Usage_Error("--serve takes [ADDRESS:]PORT, not '" + *options.Serve + "'");
        Web_Server_Options serve{*listen, {}, std::chrono::milliseconds(1000)};
        if (options.Auth_File)
            serve.Auth_File = *options.Auth_File;
        return Serve_History(options.Dir, serve, std::cerr);
    }
    return rest(options);
}

} // namespace tazel
