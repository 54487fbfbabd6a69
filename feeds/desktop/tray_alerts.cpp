/*
 * Turns alerts into tray messages. Balloon_For picks the title, text and icon. The constructor
 * makes an icon owned by the window only where a tray exists. Show refuses a repeat of the last
 * alert while its message is still up.
 */
#include "tray_alerts.h"

#include <QWidget>

namespace tazel {

Balloon Balloon_For(const Alert& alert) {
    Balloon balloon;
    balloon.Title = QString::fromStdString(alert.Title);
    balloon.Text = QString::fromStdString(alert.Text);
    balloon.Icon = alert.Good_News ? QSystemTrayIcon::Information : QSystemTrayIcon::Warning;
    return balloon;
}

QIcon Program_Icon() {
    return QIcon(":/icons/tazel-morvish.svg");
}

Tray_Alerts::Tray_Alerts(QWidget& window) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Parented to the window, so Qt deletes it with the window; this class never deletes it.
    icon_ = new QSystemTrayIcon(Program_Icon(), &window);
    icon_->setToolTip(window.windowTitle());
    icon_->show();
}

bool Tray_Alerts::Show(const Alert& alert) {
    const auto now = std::chrono::steady_clock::now();
    // For example, the same alert 3 s after the last one is refused, but 11 s after it is shown
    // again. A different alert in between replaces last_, so a repeat after it is shown.
    if (last_ == alert && now - last_at_ < std::chrono::milliseconds(Balloon_Timeout_Ms))
        return false;
    last_ = alert;
    last_at_ = now;
    // Without a tray, the alert is still recorded and true is returned.
    if (icon_) {
        const Balloon balloon = Balloon_For(alert);
        icon_->showMessage(balloon.Title, balloon.Text, balloon.Icon, balloon.Timeout_Ms);
    }
    return true;
}

} // namespace tazel
