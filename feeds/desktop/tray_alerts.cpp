#include "tray_alerts.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

namespace tazel {

Tray_Alerts::Tray_Alerts(QWidget& window) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    QIcon picture = window.windowIcon();
    if (picture.isNull())
        picture = window.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    icon_ = new QSystemTrayIcon(picture, &window);
    icon_->setToolTip(window.windowTitle());
    icon_->show();
}

void Tray_Alerts::Show(const Alert& alert) {
    if (icon_)
        icon_->showMessage(QString::fromStdString(alert.Title), QString::fromStdString(alert.Text),
                           QSystemTrayIcon::Warning);
}

} // namespace tazel
