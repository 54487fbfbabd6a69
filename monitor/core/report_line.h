// The monitor's one channel besides its window: a line on the standard error for what a person
// reading a terminal or a service's journal later needs (a failed update and its reason, a stop,
// a notice about the page).
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace tazel {

// Syslog levels, so that the journal can pick out the faults (journalctl -p warning).
enum class Line_Priority { Stop = 3, Warning = 4, Info = 6 };

// The message with every control byte written as an escape (\x1B): reasons can quote page text,
// which must never reach a terminal as commands.
std::string Escape_Controls(std::string_view message);

// Whether JOURNAL_STREAM's value ("DEVICE:INODE", as the service manager sets it) names the
// file with this device and inode: only then is the standard error the journal. A child that
// inherits the variable with its standard error sent elsewhere does not match.
bool Journal_Stream_Names(std::string_view journal_stream, dev_t device, ino_t inode);

// "HH:MM:SS message", one line, written with one call so that lines of several processes do not
// interleave. To the journal it starts with the priority ("<4>"), which the journal takes off
// and keeps as the line's level.
void Report_Line(std::string_view message, Line_Priority priority = Line_Priority::Info);

} // namespace tazel
