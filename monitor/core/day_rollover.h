// The change of logging day: the running log goes to a dated log named after the day that
// ended, and starts again with a begin line.
#pragma once

#include "monitor.h"

#include <string>

namespace tazel {

// Runs on every processed reading, before the minute gate.
void Day_Change_Step(Monitor& m);

// The dated log's name, from the values of the day that ended.
std::string Dated_Log_Name(const Monitor_State& s);

} // namespace tazel
