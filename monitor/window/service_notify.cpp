#include "service_notify.h"

#include <systemd/sd-daemon.h>

namespace tazel::Service_Notify {

// sd_notify's failures are left unreported: a service manager that cannot be told is no reason
// to disturb the recording, and the watchdog then speaks for itself.
void Ready() {
    sd_notify(0, "READY=1");
}

void Tick_Returned(const std::string& status) {
    // One datagram, so that the status and the proof of life never part.
    const std::string message = "WATCHDOG=1\nSTATUS=" + status;
    sd_notify(0, message.c_str());
}

void Stopping() {
    sd_notify(0, "STOPPING=1");
}

} // namespace tazel::Service_Notify
