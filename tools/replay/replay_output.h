// What the replay prints for each tick: the window's and the monitor's state as one line of
// JSON, whole or with the lists as their changes.
#pragma once

#include "json_text.h"
#include "list_output.h"
#include "monitor.h"
#include "replay_options.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tazel::replay {

// Text in the lines follows the one rule of json_text.h (Json_Text for the document, whose
// strings are UTF-8), spelled as plain ASCII as Json_Line prints it.
inline constexpr Json_Text_Style Line_Text{.Ascii_Only = true};

// One tick's line: tick number (from 1), the message of a tick that stopped the program, and
// the window's and the monitor's state.
nlohmann::ordered_json Render(const Monitor& m, int tick,
                              const std::optional<std::string>& stopped);

// The lines as printed: plain ASCII, every character beyond it escaped.
std::string Json_Line(const nlohmann::ordered_json& line);

// The tick lines as Run prints them, each list's JSON text kept from tick to tick: a whole line
// is Json_Line(Render(...)) byte for byte.
class Tick_Line_Writer {
public:
    explicit Tick_Line_Writer(Tick_Lines lines);
    // Appends the line for the tick just run, with its line end.
    void Append(std::string& out, const Monitor& m, int tick,
                const std::optional<std::string>& stopped);

private:
    Tick_Lines lines_;
    std::vector<List_Output> lists_; // one for each of Form1_Lists
};

} // namespace tazel::replay
