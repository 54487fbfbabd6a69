// The three pages. Each is a frame the page script fills from the JSON addresses, so one
// script draws the live day, any day and the range, and the pages carry no text from a log.
#pragma once

#include "record_time.h"

#include <optional>
#include <string>
#include <string_view>

namespace tazel {

std::string Html_Escape(std::string_view text);

std::string Live_Page_Html();
std::string Day_Page_Html(Day_Key day);
std::string Range_Page_Html(std::optional<Day_Key> from, std::optional<Day_Key> to);
// The statistics of a span, drawn from /api/stats.
std::string Stats_Page_Html(std::optional<Day_Key> from, std::optional<Day_Key> to);

// The page script and styles, built into the program.
std::string_view Web_Script();
std::string_view Web_Style();
// The program's icon, an SVG, as the pages' favicon.
std::string_view Web_Icon();

} // namespace tazel
