// Whether a person can see the monitor's dialogs. Without a screen (the offscreen or minimal
// platform, as under a service manager) a modal dialog would wait for ever for a click, and the
// program could never end nor be restarted.
#pragma once

namespace tazel {

// Needs the QGuiApplication.
bool Dialogs_Can_Show();

} // namespace tazel
