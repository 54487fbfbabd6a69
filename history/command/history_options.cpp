/*
 * Turns the history program's arguments into History_Options and settles the directory it will
 * read. Parse_History_Arguments walks the arguments once, letting each option's lambda take the
 * argument after it, and only then checks how the options combine, so their order on the command
 * line does not matter. Settle_Directory is meant to run on the parsed options afterwards: it
 * replaces Dir for --data-dir and confirms that Dir is a directory. Picture_Format_Of decides the
 * --png format from the file name alone, and the parser uses it to refuse a name with no known
 * ending.
 */
#include "history_options.h"

#include "data_dir.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tazel {

std::optional<Picture_Format> Picture_Format_Of(std::string_view file) {
    // "-" is standard output, which has no name to read an ending from, so it is taken as PNG.
    if (file == "-")
        return Picture_Format::Png;
    const size_t dot = file.rfind('.');
    const size_t slash = file.rfind('/');
    // A dot before the last slash belongs to a directory, so "out.d/chart" has no ending, just as
    // "chart" has none.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    // The ending is compared without regard to case: "Chart.JPG" gives Jpeg.
    std::string ending(file.substr(dot + 1));
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == "png")
        return Picture_Format::Png;
    if (ending == "jpg" || ending == "jpeg")
        return Picture_Format::Jpeg;
    if (ending == "svg")
        return Picture_Format::Svg;
    if (ending == "pdf")
        return Picture_Format::Pdf;
    return std::nullopt;
}

History_Options Parse_History_Arguments(const std::vector<std::string>& args) {
    History_Options options;
    bool dir_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Steps i onto the value, so the loop does not read that value again as an option; at the
        // end of the arguments it throws, naming the option.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw History_Usage_Error(arg + " needs a value");
            return args[++i];
        };
        auto day = [&] {
            const std::string& text = value();
            const auto parsed = Read_Day_Text(text);
            if (!parsed)
                throw History_Usage_Error(arg + " takes a day as YYYY-MM-DD, not '" + text + "'");
            return *parsed;
        };
        // A count of minutes, 1 to a year's.
        auto minutes = [&] {
            const std::string& text = value();
            int parsed = 0;
            // The whole text must be digits: "12abc" fails the end check, and "+5" or " 5" fail in
            // from_chars.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
            // 527040 is 366 × 24 × 60, the minutes of a leap year.
            if (ec != std::errc() || end != text.data() + text.size() || parsed < 1 ||
                parsed > 527040)
                throw History_Usage_Error(arg + " takes a number of minutes from 1, not '" + text +
                                          "'");
            return parsed;
        };
        // Help returns at once, so later arguments, even bad ones, and the combination rules below
        // go unchecked.
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        } else if (arg == "--day") {
            options.Day = day();
        } else if (arg == "--from") {
            options.From = day();
        } else if (arg == "--to") {
            options.To = day();
        } else if (arg == "--data-dir") {
            options.Data_Dir = true;
        } else if (arg == "--statistics") {
            options.Statistics = true;
        } else if (arg == "--png") {
            options.Png_File = value();
        } else if (arg == "--events-csv") {
            options.Events_Csv = value();
        } else if (arg == "--records-csv") {
            options.Records_Csv = value();
        } else if (arg == "--stats-json") {
            options.Stats_Json = value();
        } else if (arg == "--profile-csv") {
            options.Profile_Csv = value();
        } else if (arg == "--histogram-csv") {
            options.Histogram_Csv = value();
        } else if (arg == "--gaps-csv") {
            options.Gaps_Csv = value();
        } else if (arg == "--report") {
            options.Report = value();
        } else if (arg == "--paper") {
            const std::string& paper = value();
            if (paper != "a4" && paper != "letter")
                throw History_Usage_Error("--paper takes a4 or letter, not '" + paper + "'");
            options.Letter = paper == "letter";
        } else if (arg == "--sustained-minutes") {
            options.Sustained_Minutes = minutes();
        } else if (arg == "--gap-minutes") {
            options.Gap_Minutes = minutes();
        } else if (arg == "--openmetrics") {
            options.OpenMetrics = value();
        } else if (arg == "--serve") {
            options.Serve = value();
        } else if (arg == "--auth-file") {
            options.Auth_File = value();
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw History_Usage_Error("unknown option '" + arg + "'");
        } else if (dir_given) {
            throw History_Usage_Error("one directory only, not also '" + arg + "'");
        } else {
            options.Dir = arg;
            dir_given = true;
        }
    }
    // These checks run after every argument is read; each names the conflict in one line.
    if (options.Serve && options.Exports())
        throw History_Usage_Error("--serve writes no exports");
    if (options.Auth_File && !options.Serve)
        throw History_Usage_Error("--auth-file goes with --serve");
    if (options.Data_Dir && dir_given)
        throw History_Usage_Error("DIR and --data-dir each name the directory: give one");
    if (options.Png_File && !options.Day)
        throw History_Usage_Error("--png needs --day");
    if (options.From && options.To && *options.From > *options.To)
        throw History_Usage_Error("--from is after --to");
    int to_standard_output = 0;
    for (const auto* file :
         {&options.Png_File, &options.Events_Csv, &options.Records_Csv, &options.Stats_Json,
          &options.Profile_Csv, &options.Histogram_Csv, &options.Gaps_Csv, &options.OpenMetrics}) {
        // An empty name, as from --events-csv "", is refused rather than opened.
        if (*file && file->value().empty())
            throw History_Usage_Error("an export needs a file name");
        // Counts the exports named "-": --events-csv - --gaps-csv - gives 2 and is refused below.
        to_standard_output += *file && **file == "-";
    }
    if (to_standard_output > 1)
        throw History_Usage_Error("only one export can go to standard output");
    // Checked here so that a bad picture name is a usage error before anything is read or written.
    if (options.Png_File && !Picture_Format_Of(*options.Png_File))
        throw History_Usage_Error("--png cannot write '" + *options.Png_File +
                                  "': name it .png, .jpg, .jpeg, .svg or .pdf");
    // A day asked for with a CSV export, and no span: that day alone, not silently every day.
    if (options.Day && !options.From && !options.To &&
        (options.Events_Csv || options.Records_Csv || options.OpenMetrics ||
         options.Stats_Exports()))
        options.From = options.To = options.Day;
    return options;
}

std::optional<int> Settle_Directory(History_Options& options, std::string_view program,
                                    std::ostream& err) {
    std::error_code ec;
    // The data directory is made here when missing, so a history opened before the monitor ever
    // ran is empty rather than an error.
    if (options.Data_Dir) {
        const auto dir = User_Data_Dir();
        if (!dir) {
            err << program << ": neither XDG_DATA_HOME nor HOME names a directory\n";
            return History_Exit_No_Directory;
        }
        // A failure to create it is left in ec; it then shows up as "not a directory" below.
        std::filesystem::create_directories(*dir, ec);
        options.Dir = *dir;
    }
    // With ec, a path that cannot be examined counts as no directory instead of throwing.
    if (!std::filesystem::is_directory(options.Dir, ec)) {
        err << program << ": '" << options.Dir.string() << "' is not a directory\n";
        return History_Exit_No_Directory;
    }
    // Nothing returned means the caller goes on with options.Dir.
    return std::nullopt;
}

} // namespace tazel
