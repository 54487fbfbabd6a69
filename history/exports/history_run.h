// Tazel_Morvish_History's command line carried out, up to the window: the history program and
// the window's program both start here.
#pragma once

#include "history_exports.h"
#include "history_options.h"

#include <functional>

namespace tazel {

// Reads the arguments and does what they ask that needs no window: the usage, the exports and
// serving. The window, and exports to be drawn when `drawn` cannot draw them, go to `rest`
// with the options read and the directory settled. Returns the exit status.
int Run_History_Command(int argc, char** argv, const Drawn_Exports& drawn,
                        const std::function<int(const History_Options&)>& rest);

} // namespace tazel
