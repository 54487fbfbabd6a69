/*
 * Turns the replay's arguments into Options in two passes: a loop reads options until "--", the
 * first word that is not an option or a help flag, then the mode and work directory are checked,
 * and only then are the FILE words and any list file checked and added in that order. Help returns
 * at once, skipping every check after it.
 */
#include "replay_options.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

namespace tazel::replay {

namespace fs = std::filesystem;

Options Parse_Arguments(const std::vector<std::string>& args) {
    Options options;
    options.Url = TAZEL_DEFAULT_URL;
    std::optional<std::string> list;
    bool quiet = false;
    bool changes = false;
    std::size_t i = 0;
    // Moves i onto the option's value, so the loop's ++i steps past it; an option given last has
    // no value and is a usage error.
    auto value = [&](const std::string& option) -> const std::string& {
        if (++i >= args.size())
            throw Usage_Error(option + " needs a value");
        return args[i];
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--workdir") {
            options.Work_Dir = value(arg);
        } else if (arg == "--url") {
            options.Url = value(arg);
        } else if (arg == "--count") {
            options.Count = value(arg);
        } else if (arg == "--view") {
            const std::string& view = value(arg);
            // Only the single digits 0, 1 and 2 pass, so view[0] - '0' is always 0 to 2.
            if (view != "0" && view != "1" && view != "2")
                throw Usage_Error("--view takes 0, 1 or 2, not '" + view + "'");
            options.View = view[0] - '0';
        } else if (arg == "--raw") {
            options.Raw = true;
        } else if (arg == "--no-sync") {
            options.Sync = false;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--changes") {
            changes = true;
        } else if (arg == "--files-from") {
            list = value(arg);
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw Usage_Error("unknown option '" + arg + "'");
        } else {
            break;
        }
    }
    if (quiet && changes)
        throw Usage_Error("--quiet prints no tick lines, --changes shortens them: not both");
    options.Lines = quiet ? Tick_Lines::None : changes ? Tick_Lines::Changes : Tick_Lines::Whole;
    std::error_code ec;
    // The error_code form makes a path that cannot be examined count as not a directory instead of
    // throwing.
    if (!fs::is_directory(options.Work_Dir, ec))
        throw Usage_Error("'" + options.Work_Dir.string() + "' is not a directory");
    try {
        for (; i < args.size(); ++i) {
            Check_Page_File(args[i]);
            options.Files.Add(args[i]);
        }
        if (list == "-") {
            Read_Page_List(std::cin, "-", options.Files);
        } else if (list) {
            Check_Page_File(*list);
            std::ifstream in(*list, std::ios::binary);
            Read_Page_List(in, *list, options.Files);
        }
    } catch (const Page_List_Error& e) {
        throw Usage_Error(e.what());
    }
    if (options.Files.Empty())
        throw Usage_Error(list ? "no FILE given, and the list '" + *list + "' names none"
                               : "no FILE given");
    return options;
}

} // namespace tazel::replay
