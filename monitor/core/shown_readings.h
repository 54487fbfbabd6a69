// The readings as the window shows them, held as numbers beside the boxes' texts: whatever
// reports the readings elsewhere (the MQTT state) then shows what the window shows without
// reading the boxes back. Each number changes exactly when its box's text does.
#pragma once

#include "form_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tazel {

// A whole number where the text has no point, a double where it has one.
using Shown_Value = std::variant<std::int64_t, double>;

struct Shown_Readings {
    std::optional<Shown_Value> Freq;
    std::optional<Shown_Value> Time_Error;
    std::optional<Shown_Value> Load;
    std::optional<Shown_Value> Capacity;
    std::optional<Shown_Value> Wind;
    std::optional<Shown_Value> Wind_Percent;
    std::optional<Shown_Value> DC_Net;
};

// The number a text shows: "59.998", "-12", "21.9%" (the unit sign dropped). Nothing for a text
// that is no number ("FREQ", "1E+07", "+5") or one out of range.
std::optional<Shown_Value> Number_Shown(std::string_view text);

// The failed-update count as the status box shows it: a whole number, without a unit sign.
std::optional<std::int64_t> Count_Shown(std::string_view text);

// Sets a reading's box and the number it shows together.
void Show_Reading(Text_Box& box, std::optional<Shown_Value>& shown, std::string text);

} // namespace tazel
