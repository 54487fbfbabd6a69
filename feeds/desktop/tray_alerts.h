// The desktop alerts: a tray icon that shows each alert as a message, where the desktop has a
// tray. Where it has none there is nothing to show them in, and that is no error.
#pragma once

#include "alerts.h"

class QSystemTrayIcon;
class QWidget;

namespace tazel {

class Tray_Alerts {
public:
    // Makes the icon, owned by `window`, when a tray exists.
    explicit Tray_Alerts(QWidget& window);

    bool Shown() const { return icon_ != nullptr; }
    void Show(const Alert& alert);

private:
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace tazel
