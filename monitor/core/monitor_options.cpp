#include "monitor_options.h"

namespace tazel {

Monitor_Options Parse_Monitor_Arguments(const std::vector<std::string>& args) {
    Monitor_Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        } else if (arg == "--workdir") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                throw Monitor_Usage_Error("--workdir needs a directory");
            if (options.Work_Dir)
                throw Monitor_Usage_Error("--workdir given twice");
            options.Work_Dir = args[++i];
        } else if (arg == "--data-dir") {
            options.Data_Dir = true;
        } else if (arg == "--no-window") {
            options.No_Window = true;
        } else if (arg.starts_with("-")) {
            throw Monitor_Usage_Error("unknown option '" + arg + "'");
        } else {
            throw Monitor_Usage_Error("unexpected argument '" + arg + "'");
        }
    }
    if (options.Work_Dir && options.Data_Dir)
        throw Monitor_Usage_Error("--workdir and --data-dir each name the directory: give one");
    return options;
}

} // namespace tazel
