// The monitor's one channel besides its window: a line on the standard error for what a person
// reading a terminal or a service's journal later needs (a failed update and its reason, a stop,
// a notice about the page).
#pragma once

#include <string>
#include <string_view>

namespace tazel {

// The message with every control byte written as an escape (\x1B): reasons can quote page text,
// which must never reach a terminal as commands.
std::string Escape_Controls(std::string_view message);

// "HH:MM:SS message", one line, written with one call so that lines of several processes do not
// interleave.
void Report_Line(std::string_view message);

} // namespace tazel
