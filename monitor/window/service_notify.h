// The monitor's side of the service manager's notify protocol: it is ready, it is alive after
// each tick, what the last update did, and that it is stopping. Without NOTIFY_SOCKET (started
// from a shell or a menu) every call does nothing.
#pragma once

#include <string>

namespace tazel {

namespace Service_Notify {

// Once the monitor holds its directory's lock and its timer runs.
void Ready();
// After every tick that returned, failed updates included: the program is alive; the
// watchdog restarts only one whose ticks stopped returning.
void Tick_Returned(const std::string& status);
// On the way out, before the lock is released.
void Stopping();

} // namespace Service_Notify
} // namespace tazel
