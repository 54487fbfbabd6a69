#include "feed_notice.h"

#include <QMessageBox>
#include <QStringList>

namespace tazel {

void Show_Feed_Notice(QWidget& window, const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    QStringList text;
    for (const auto& line : lines)
        text << QString::fromLocal8Bit(line.c_str());
    auto* notice = new QMessageBox(QMessageBox::Information, "Tazel Morvish feeds",
                                   "The settings turned a feed off:\n\n" + text.join('\n'),
                                   QMessageBox::Ok, &window);
    notice->setObjectName("Feed_Notice");
    notice->setModal(false);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
}

} // namespace tazel
