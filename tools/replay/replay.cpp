#include "replay.h"

#include "exchange_files.h"
#include "page_health.h"
#include "run_summary.h"
#include "run_time_error.h"
#include "text_lines.h"
#include "work_dir_lock.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <ostream>
#include <system_error>
#include <type_traits>
#include <variant>

namespace tazel::replay {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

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
    for (const auto& b : Form1_Boxes) {
        const std::string name(b.Name);
        if (b.Box)
            boxes[name] = Box(f.*b.Box);
        else
            boxes[name] = {{"text", "GO WIND!"}, {"visible", f.*b.Visible}};
    }
    return boxes;
}

Json Lists(const Form1_Model& f) {
    Json lists;
    for (const auto& l : Form1_Lists)
        lists[std::string(l.Name)] = List(l.Of(f));
    return lists;
}

Json State(const Monitor_State& s) {
    Json state;
    for (const auto& field : State_Fields) {
        state[std::string(field.Name)] = std::visit(
            [&](auto member) -> Json {
                const auto& value = s.*member;
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, float>)
                    return Single(value);
                else if constexpr (std::is_same_v<Value, std::string>)
                    return Json_Text(value);
                else
                    return value;
            },
            field.Member);
    }
    return state;
}

// The keys of a tick's line that come before its lists, for the whole line and for the one
// written from kept texts alike.
Json Line_Head(const Monitor& m, int tick, const std::optional<std::string>& stopped) {
    const auto& form = m.Form;
    Json head;
    head["tick"] = tick;
    head["stopped"] = stopped ? Json(Json_Text(*stopped)) : Json(nullptr);
    head["reason"] =
        form.Failure_Reason.empty() ? Json(nullptr) : Json(Json_Text(form.Failure_Reason));
    head["window_width"] = form.Window_Width ? Json(*form.Window_Width) : Json(nullptr);
    head["boxes"] = Boxes(form);
    return head;
}

} // namespace

Options Parse_Arguments(const std::vector<std::string>& args) {
    Options options;
    options.Url = TAZEL_DEFAULT_URL;
    std::optional<std::string> list;
    bool quiet = false;
    bool changes = false;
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

void Prepare_Web_File(const Options& options, std::string_view file) {
    const fs::path web_file = options.Work_Dir / Web_File_Name;
    if (file == Keep_Word)
        return;
    if (file == Missing_Word) {
        fs::remove(web_file);
        return;
    }
    // Written anew rather than replaced as the fetcher replaces it: the replay holds the
    // directory's lock, so no other program reads the web file meanwhile. Removed first, not
    // emptied: ext4 writes out a file emptied and written again at once, as it does a renamed one.
    const std::string bytes = Read_File_Bytes(fs::path(file));
    fs::remove(web_file);
    Write_File(web_file, options.Raw ? bytes : Fetched_Web_File_Bytes(options.Url, bytes));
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
    Json line = Line_Head(m, tick, stopped);
    line["lists"] = Lists(m.Form);
    line["state"] = State(m.State);
    return line;
}

std::string Json_Line(const nlohmann::ordered_json& line) {
    return line.dump(-1, ' ', true, nlohmann::json::error_handler_t::strict);
}

Tick_Line_Writer::Tick_Line_Writer(Tick_Lines lines) : lines_(lines) {
    for (const auto& l : Form1_Lists)
        lists_.emplace_back(l.Kind);
}

void Tick_Line_Writer::Append(std::string& out, const Monitor& m, int tick,
                              const std::optional<std::string>& stopped) {
    // The line is Render's, with the lists written from their kept texts: the keys before the
    // lists from Render's own head, then the lists, then the state.
    std::string text = Json_Line(Line_Head(m, tick, stopped));
    text.pop_back(); // the closing brace
    out += text;
    out += R"(,"lists":{)";
    for (std::size_t k = 0; k < lists_.size(); ++k) {
        const auto& l = Form1_Lists[k];
        lists_[k].Update(l.Of(m.Form).Items);
        if (k > 0)
            out += ',';
        out += '"';
        out += l.Name;
        out += "\":";
        if (lines_ == Tick_Lines::Changes)
            lists_[k].Append_Change(out);
        else
            lists_[k].Append_Items(out);
    }
    out += R"(},"state":)";
    out += Json_Line(State(m.State));
    out += "}\n";
}

int Run(const Options& options, std::ostream& out, std::ostream& err) {
    // The same files as a monitor's, so the same rule: one writer per directory.
    std::string why;
    const auto lock = Work_Dir_Lock::Take(options.Work_Dir, why);
    if (!lock) {
        err << "Tazel_Morvish_Replay: " << why << '\n';
        return 4;
    }
    Monitor m(options.Work_Dir, [] {}); // the fetcher is the one step left out
    m.Log.Set_Sync(options.Sync);
    Page_Health health; // its notices go to the standard error, as the monitor's do
    m.Form.Morvish_URL_Textbox.Text = options.Url;
    m.Form.SUCCESS_Textbox.Text = options.Count;
    m.Form.View_Option = options.View;
    Tick_Line_Writer writer(options.Lines);
    Run_Summary summary;
    std::string line; // kept from tick to tick, so a long line's room is found once
    int status = 0;
    for (std::size_t index = 0; index < options.Files.Size(); ++index) {
        const int tick = static_cast<int>(index) + 1;
        const std::string_view file = options.Files[index];
        try {
            Prepare_Web_File(options, file);
        } catch (const std::system_error& e) {
            err << "Tazel_Morvish_Replay: tick " << tick << ": cannot prepare the web file from '"
                << file << "': " << e.what() << '\n';
            status = 1;
            break;
        }
        // The form keeps the last failure's reason for the window's tooltip; a line tells
        // only this tick's.
        m.Form.Failure_Reason.clear();
        summary.Before_Tick(m);
        std::optional<std::string> stopped;
        try {
            Timer1_Timer(m);
        } catch (const Run_Time_Error& e) {
            stopped = e.what();
        }
        summary.After_Tick(m, stopped);
        if (options.Lines != Tick_Lines::None) {
            line.clear();
            writer.Append(line, m, tick, stopped);
            // One write a line, and at once: a reader sees each tick as it ends.
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
            out.flush();
        }
        if (!stopped) {
            for (const auto& change : health.After_Update(m))
                err << "Tazel_Morvish_Replay: tick " << tick << ": " << change.Text << '\n';
        }
        if (stopped) {
            err << "Tazel_Morvish_Replay: tick " << tick << " stopped the program: " << *stopped
                << '\n';
            status = 3;
            break;
        }
    }
    if (options.Lines == Tick_Lines::None) {
        const std::string text = summary.Json_Line(m);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
    }
    return status;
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
