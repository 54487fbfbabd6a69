// The monitor's state in a few words, for a service manager's status line (systemctl status):
// what the last update did, and how many have failed since the start.
#pragma once

#include "monitor.h"
#include "tick_outcome.h"

#include <string>

namespace tazel {

// "processed, page 14:05:30 CST, 2 failed updates" or "failed: REASON, 3 failed updates";
// "waiting for the first update" before any (tick 0). Control bytes of a reason quoting the page
// are escaped, and a long reason is cut: a status is one short line.
std::string Service_Status_Text(const Tick_Outcome& tick, const Monitor& m);

} // namespace tazel
