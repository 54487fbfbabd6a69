#include "replay.h"

#include "exchange_files.h"
#include "run_time_error.h"
#include "text_lines.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <system_error>

namespace tazel::replay {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

bool Is_Special(std::string_view file) {
    return file == Keep_Word || file == Missing_Word;
}

void Check_Readable(const std::string& file) {
    std::error_code ec;
    if (fs::is_directory(file, ec))
        throw Usage_Error("'" + file + "' is a directory");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Usage_Error("cannot read '" + file + "'");
}

// The length of the valid UTF-8 sequence at the start of `s`, or 0. Overlong forms, surrogates
// and code points beyond U+10FFFF are not valid: a JSON reader would reject them.
std::size_t Utf8_Sequence_Length(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < s.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char b = byte(0);
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// Singles are printed with the 9 significant digits that tell every single apart, not with
// the 17 of the double the JSON number is held in, which would show digits the monitor never
// had.
Json Single(float value) {
    if (!std::isfinite(value))
        return nullptr;
    char digits[32];
    auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 9).ptr;
    double shortest = 0;
    std::from_chars(digits, end, shortest);
    return shortest;
}

std::string Colour_Name(Colour colour) {
    if (colour == Window_Background)
        return "window";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name = "#";
    for (int shift : {0, 8, 16}) { // 0x00BBGGRR: red is the low byte
        const unsigned part = (colour >> shift) & 0xFF;
        name += hex[part >> 4];
        name += hex[part & 0xF];
    }
    return name;
}

Json Box(const Text_Box& box) {
    return {{"text", Json_Text(box.Text)}, {"background", Colour_Name(box.Back_Colour)}};
}

Json List(const List_Box& list) {
    Json items = Json::array();
    for (const auto& item : list.Items)
        items.push_back(Json_Text(item));
    return items;
}

Json Boxes(const Form1_Model& f) {
    Json boxes;
    auto add = [&](const char* name, const Text_Box& box) { boxes[name] = Box(box); };
    add("SUCCESS_Textbox", f.SUCCESS_Textbox);
    add("Morvish_URL_Textbox", f.Morvish_URL_Textbox);
    add("Day_Time_Textbox", f.Day_Time_Textbox);
    add("Load_Textbox", f.Load_Textbox);
    add("Wind_Textbox", f.Wind_Textbox);
    add("Percent_Textbox", f.Percent_Textbox);
    add("Capacity_Textbox", f.Capacity_Textbox);
    add("Freq_Textbox", f.Freq_Textbox);
    add("TIME_Textbox", f.TIME_Textbox);
    add("DC_Textbox", f.DC_Textbox);
    boxes["Go_Wind_Textbox"] = {{"text", "GO WIND!"}, {"visible", f.Go_Wind_Visible}};
    add("MaxMin_Daily_Load_Textbox", f.MaxMin_Daily_Load_Textbox);
    add("MaxMin_DL_Time_Textbox", f.MaxMin_DL_Time_Textbox);
    add("MaxMin_Daily_Wind_Textbox", f.MaxMin_Daily_Wind_Textbox);
    add("MaxMin_DW_Time_Textbox", f.MaxMin_DW_Time_Textbox);
    add("MaxMin_Daily_Wind_Percent_Textbox", f.MaxMin_Daily_Wind_Percent_Textbox);
    add("MaxMin_DWP_Time_Textbox", f.MaxMin_DWP_Time_Textbox);
    add("MaxMin_Daily_Freq_Textbox", f.MaxMin_Daily_Freq_Textbox);
    add("MaxMin_DF_Time_Textbox", f.MaxMin_DF_Time_Textbox);
    add("Listbox_ListCount_Textbox", f.Listbox_ListCount_Textbox);
    add("Minute_Old_Textbox", f.Minute_Old_Textbox);
    add("Minute_Textbox", f.Minute_Textbox);
    return boxes;
}

Json Lists(const Form1_Model& f) {
    return {{"Windconds_Save_Listbox", List(f.Windconds_Save_Listbox)},
            {"Tazel_Wind_File_Listbox", List(f.Tazel_Wind_File_Listbox)},
            {"Freq_Listbox", List(f.Freq_Listbox)},
            {"Freq_Sorted_Listbox", List(f.Freq_Sorted_Listbox)}};
}

Json State(const Monitor_State& s) {
    return {
        {"Min_Daily_Load", s.Min_Daily_Load},
        {"Max_Daily_Load", s.Max_Daily_Load},
        {"Min_Daily_Wind", s.Min_Daily_Wind},
        {"Max_Daily_Wind", s.Max_Daily_Wind},
        {"Min_Daily_Wind_Percent", Single(s.Min_Daily_Wind_Percent)},
        {"Max_Daily_Wind_Percent", Single(s.Max_Daily_Wind_Percent)},
        {"Min_Daily_Freq", Single(s.Min_Daily_Freq)},
        {"Max_Daily_Freq", Single(s.Max_Daily_Freq)},
        {"Min_Load_Time", Json_Text(s.Min_Load_Time)},
        {"Max_Load_Time", Json_Text(s.Max_Load_Time)},
        {"Min_Wind_Time", Json_Text(s.Min_Wind_Time)},
        {"Max_Wind_Time", Json_Text(s.Max_Wind_Time)},
        {"Min_Wind_Percent_Time", Json_Text(s.Min_Wind_Percent_Time)},
        {"Max_Wind_Percent_Time", Json_Text(s.Max_Wind_Percent_Time)},
        {"Min_Freq_Time", Json_Text(s.Min_Freq_Time)},
        {"Max_Freq_Time", Json_Text(s.Max_Freq_Time)},
        {"Max_Wind_Tag", Json_Text(s.Max_Wind_Tag)},
        {"Min_Freq_Tag", Json_Text(s.Min_Freq_Tag)},
        {"Minute_Old", s.Minute_Old},
        {"IDOM_old", s.IDOM_old},
        {"IDOY_old", s.IDOY_old},
        {"IYEAR_old", s.IYEAR_old},
        {"Freq_Count_Saved", s.Freq_Count_Saved},
        {"Month_Old", Json_Text(s.Month_Old)},
        {"Dated_Log_Written", Json_Text(s.Dated_Log_Written)},
        {"Freq_List_Changed", s.Freq_List_Changed},
    };
}

} // namespace

Options Parse_Arguments(const std::vector<std::string>& args) {
    Options options;
    options.Url = TAZEL_DEFAULT_URL;
    std::size_t i = 0;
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
            if (view != "0" && view != "1" && view != "2")
                throw Usage_Error("--view takes 0, 1 or 2, not '" + view + "'");
            options.View = view[0] - '0';
        } else if (arg == "--raw") {
            options.Raw = true;
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw Usage_Error("unknown option '" + arg + "'");
        } else {
            break;
        }
    }
    options.Files.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (options.Files.empty())
        throw Usage_Error("no FILE given");
    std::error_code ec;
    if (!fs::is_directory(options.Work_Dir, ec))
        throw Usage_Error("'" + options.Work_Dir.string() + "' is not a directory");
    for (const auto& file : options.Files)
        if (!Is_Special(file))
            Check_Readable(file);
    return options;
}

void Prepare_Web_File(const Options& options, const std::string& file) {
    const fs::path web_file = options.Work_Dir / Web_File_Name;
    if (file == Keep_Word)
        return;
    if (file == Missing_Word) {
        fs::remove(web_file);
        return;
    }
    const std::string bytes = Read_File_Bytes(file);
    if (options.Raw)
        Replace_File(web_file, bytes);
    else
        Write_Fetched_Web_File(options.Work_Dir, options.Url, bytes);
}

std::string Json_Text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        if (const std::size_t n = Utf8_Sequence_Length(bytes)) {
            text.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[0]); // 0x80 to 0xFF: two bytes
        text += static_cast<char>(0xC0 | (byte >> 6));
        text += static_cast<char>(0x80 | (byte & 0x3F));
        bytes.remove_prefix(1);
    }
    return text;
}

nlohmann::ordered_json Render(const Monitor& m, int tick,
                              const std::optional<std::string>& stopped) {
    const auto& form = m.Form;
    Json line;
    line["tick"] = tick;
    line["stopped"] = stopped ? Json(Json_Text(*stopped)) : Json(nullptr);
    line["reason"] =
        form.Failure_Reason.empty() ? Json(nullptr) : Json(Json_Text(form.Failure_Reason));
    line["window_width"] = form.Window_Width ? Json(*form.Window_Width) : Json(nullptr);
    line["boxes"] = Boxes(form);
    line["lists"] = Lists(form);
    line["state"] = State(m.State);
    return line;
}

std::string Json_Line(const nlohmann::ordered_json& line) {
    return line.dump(-1, ' ', true, nlohmann::json::error_handler_t::strict);
}

int Run(const Options& options, std::ostream& out, std::ostream& err) {
    Monitor m(options.Work_Dir, [] {}); // the fetcher is the one step left out
    m.Form.Morvish_URL_Textbox.Text = options.Url;
    m.Form.SUCCESS_Textbox.Text = options.Count;
    m.Form.View_Option = options.View;
    int tick = 0;
    for (const auto& file : options.Files) {
        ++tick;
        try {
            Prepare_Web_File(options, file);
        } catch (const std::system_error& e) {
            err << "Tazel_Morvish_Replay: tick " << tick << ": cannot prepare the web file from '"
                << file << "': " << e.what() << '\n';
            return 1;
        }
        // The form keeps the last failure's reason for the window's tooltip; a line tells
        // only this tick's.
        m.Form.Failure_Reason.clear();
        std::optional<std::string> stopped;
        try {
            Timer1_Timer(m);
        } catch (const Run_Time_Error& e) {
            stopped = e.what();
        }
        out << Json_Line(Render(m, tick, stopped)) << '\n' << std::flush;
        if (stopped) {
            err << "Tazel_Morvish_Replay: tick " << tick << " stopped the program: " << *stopped
                << '\n';
            return 3;
        }
    }
    return 0;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options = Parse_Arguments(args);
    } catch (const Usage_Error& e) {
        err << "Tazel_Morvish_Replay: " << e.what() << "\n\n" << Usage_Text;
        return 2;
    }
    if (options.Help) {
        out << Usage_Text;
        return 0;
    }
    return Run(options, out, err);
}

} // namespace tazel::replay
