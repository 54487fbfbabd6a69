#include "replay_output.h"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <variant>

namespace tazel::replay {

namespace {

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

// What the whole line's writer prints for a single.
void Append_Single(std::string& out, float value) {
    const Json single = Single(value);
    if (single.is_null())
        out += "null";
    else
        out += single.dump(); // the library's own shortest form, as the whole line holds it
}

void Append_Number(std::string& out, long long value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void Append_Key(std::string& out, std::string_view key) {
    out += '"';
    out += key; // the names of the tables: plain ASCII, nothing to escape
    out += "\":";
}

void Append_Colour(std::string& out, Colour colour) {
    out += '"';
    out += Colour_Name(colour);
    out += '"';
}

// The keys of a tick's line that come before its lists, as Line_Head's are printed.
void Append_Line_Head(std::string& out, const Monitor& m, int tick,
                      const std::optional<std::string>& stopped) {
    const auto& form = m.Form;
    out += R"({"tick":)";
    Append_Number(out, tick);
    out += R"(,"stopped":)";
    if (stopped)
        Append_Json_Text(out, *stopped);
    else
        out += "null";
    out += R"(,"reason":)";
    if (form.Failure_Reason.empty())
        out += "null";
    else
        Append_Json_Text(out, form.Failure_Reason);
    out += R"(,"window_width":)";
    if (form.Window_Width)
        Append_Number(out, *form.Window_Width);
    else
        out += "null";
    out += R"(,"boxes":{)";
    bool first = true;
    for (const auto& b : Form1_Boxes) {
        if (!first)
            out += ',';
        first = false;
        Append_Key(out, b.Name);
        if (b.Box) {
            const Text_Box& box = form.*b.Box;
            out += R"({"text":)";
            Append_Json_Text(out, box.Text);
            out += R"(,"background":)";
            Append_Colour(out, box.Back_Colour);
            out += '}';
        } else {
            out += form.*b.Visible ? R"({"text":"GO WIND!","visible":true})"
                                   : R"({"text":"GO WIND!","visible":false})";
        }
    }
    out += '}';
}

void Append_State(std::string& out, const Monitor_State& s) {
    out += '{';
    bool first = true;
    for (const auto& field : State_Fields) {
        if (!first)
            out += ',';
        first = false;
        Append_Key(out, field.Name);
        std::visit(
            [&](auto member) {
                const auto& value = s.*member;
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, float>)
                    Append_Single(out, value);
                else if constexpr (std::is_same_v<Value, std::string>)
                    Append_Json_Text(out, value);
                else if constexpr (std::is_same_v<Value, bool>)
                    out += value ? "true" : "false";
                else
                    Append_Number(out, value);
            },
            field.Member);
    }
    out += '}';
}

// Appends the \uXXXX escape of one UTF-16 unit, in lower-case hex as the library writes it.
void Append_Escape(std::string& out, unsigned unit) {
    static constexpr char hex[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           hex[(unit >> 12) & 0xF],
                           hex[(unit >> 8) & 0xF],
                           hex[(unit >> 4) & 0xF],
                           hex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

} // namespace

void Append_Json_Text(std::string& out, std::string_view bytes) {
    out += '"';
    while (!bytes.empty()) {
        // A run of printable ASCII that needs no escape goes in at once.
        std::size_t plain = 0;
        while (plain < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[plain]);
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\')
                break;
            ++plain;
        }
        out.append(bytes.substr(0, plain));
        bytes.remove_prefix(plain);
        if (bytes.empty())
            break;
        const auto byte = static_cast<unsigned char>(bytes[0]);
        std::size_t length = byte < 0x80 ? 1 : Utf8_Sequence_Length(bytes);
        unsigned code_point = byte; // a byte that begins no valid sequence stands for itself
        if (length > 1) {
            code_point = byte & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
        }
        bytes.remove_prefix(length == 0 ? 1 : length);
        switch (code_point) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (code_point <= 0xFFFF) {
                Append_Escape(out, code_point);
            } else {
                Append_Escape(out, 0xD7C0 + (code_point >> 10));
                Append_Escape(out, 0xDC00 + (code_point & 0x3FF));
            }
        }
    }
    out += '"';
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
    // The line is Render's printed by Json_Line, written straight into `out` rather than built
    // as a document first, with the lists from their kept texts.
    Append_Line_Head(out, m, tick, stopped);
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
    Append_State(out, m.State);
    out += "}\n";
}

} // namespace tazel::replay
