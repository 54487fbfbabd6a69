/*
 * Shows feed notices as information boxes over the window; both entry points build their text and
 * pass it to Show_Notice.
 */
#include "feed_notice.h"

#include <QMessageBox>
#include <QStringList>

namespace tazel {

namespace {

void Show_Notice(QWidget& window, const QString& text) {
    // The box is parented to the window and shown with show() instead of exec(), so the call
    // returns at once.
    auto* notice = new QMessageBox(QMessageBox::Information, "Tazel Morvish feeds", text,
                                   QMessageBox::Ok, &window);
    // The name gives the box an object name that findChild can look up.
    notice->setObjectName("Feed_Notice");
    notice->setModal(false);
    // Nothing keeps the pointer, so closing the box is what frees it.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
}

} // namespace

void Show_Feed_Notice(QWidget& window, const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    QStringList text;
    for (const auto& line : lines)
        text << QString::fromLocal8Bit(line.c_str());
    Show_Notice(window, "The settings turned a feed off:\n\n" + text.join('\n'));
}

void Show_Connection_Notice(QWidget& window, const std::string& line) {
    Show_Notice(window, "MQTT messages are not getting through; the monitor records as "
                        "usual and sends them once the broker takes them (the status box's "
                        "tooltip follows this):\n\n" +
                            QString::fromLocal8Bit(line.c_str()));
}

} // namespace tazel
