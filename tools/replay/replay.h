// Tazel_Morvish_Replay: the monitor's update cycle over saved pages, without a window. Each
// FILE is handed to the tick as its web file and one tick runs on it; after each tick the
// window's state and the monitor's state are printed as one line of JSON.
#pragma once

#include "exchange_store.h"
#include "replay_options.h"
#include "replay_output.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tazel::replay {

// Leaves the web file as the tick for `file` should find it. Throws std::system_error.
void Prepare_Web_File(const Options& options, std::string_view file, Memory_Exchange& exchange);

// Runs every tick; returns the exit status. `out` gets the JSON lines, `err` the messages.
int Run(const Options& options, std::ostream& out, std::ostream& err);

// The whole program: arguments to exit status.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tazel::replay
