#include "replay_output.h"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <variant>

namespace tazel::replay {

namespace {

using Json = nlohmann::ordered_json;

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
        Append_Json_Text(out, *stopped, Line_Text);
    else
        out += "null";
    out += R"(,"reason":)";
    if (form.Failure_Reason.empty())
        out += "null";
    else
        Append_Json_Text(out, form.Failure_Reason, Line_Text);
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
            Append_Json_Text(out, box.Text, Line_Text);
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
                    Append_Json_Text(out, value, Line_Text);
                else if constexpr (std::is_same_v<Value, bool>)
                    out += value ? "true" : "false";
                else
                    Append_Number(out, value);
            },
            field.Member);
    }
    out += '}';
}

} // namespace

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
