#include "history_run.h"

#include "program_beside.h"
#include "web_listen.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace tazel {

namespace {

constexpr const char* Program = "Tazel_Morvish_History";
constexpr const char* Web_Program = "Tazel_Morvish_Web";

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
        if (!Read_Listen_Address(*options.Serve))
            return Usage_Error("--serve takes [ADDRESS:]PORT, not '" + *options.Serve + "'");
        // The web program serves: the exports need not load the web's libraries (an HTTP
        // server and TLS, with eight more of their own) to start. It is told only what serving
        // takes, with the directory settled here, and speaks under this program's name.
        std::error_code ec;
        std::vector<std::string> args{argv[0], std::filesystem::absolute(options.Dir, ec).string(),
                                      "--serve", *options.Serve};
        if (options.Auth_File)
            args.insert(args.end(), {"--auth-file", *options.Auth_File});
        return Become_Program_Beside(Web_Program, args, Program, std::cerr);
    }
    return rest(options);
}

} // namespace tazel
