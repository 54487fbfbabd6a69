// The desktop alerts: a tray icon, the program's own, that shows each alert as a message, where
// the desktop has a tray. Where it has none there is nothing to show them in, and that is no
// error. A message goes away by itself: an alert is news, not a task left on the screen.
#pragma once

#include "alerts.h"

#include <QIcon>
#include <QString>
#include <QSystemTrayIcon>
#include <chrono>
#include <optional>

class QWidget;

namespace tazel {

inline constexpr int Balloon_Timeout_Ms = 10000;

// How an alert is shown: good news with the information icon, the rest as a warning.
struct Balloon {
    QString Title;
    QString Text;
    QSystemTrayIcon::MessageIcon Icon = QSystemTrayIcon::Warning;
    int Timeout_Ms = Balloon_Timeout_Ms;
};
Balloon Balloon_For(const Alert& alert);

// The program's icon, for the tray whatever the news.
QIcon Program_Icon();

class Tray_Alerts {
public:
    // Makes the icon, owned by `window`, when a tray exists.
    explicit Tray_Alerts(QWidget& window);

    bool Shown() const { return icon_ != nullptr; }
    // False when the same alert is still on the screen: it is not stacked a second time.
    bool Show(const Alert& alert);

private:
    QSystemTrayIcon* icon_ = nullptr;
    std::optional<Alert> last_;
    std::chrono::steady_clock::time_point last_at_;
};

} // namespace tazel
