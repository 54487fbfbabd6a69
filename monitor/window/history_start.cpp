#include "history_start.h"

#include "program_start.h"

#include <QAction>
#include <QMessageBox>
#include <QWidget>

namespace tazel {

std::optional<std::string> Start_History(const std::filesystem::path& program_dir,
                                         const std::filesystem::path& work_dir) {
    return Start_Beside(program_dir, History_Program_Name, work_dir);
}

void Add_History_Action(QWidget* window, std::filesystem::path program_dir,
                        std::filesystem::path work_dir) {
    auto* action = new QAction("Open the history", window);
    action->setObjectName("History_Action");
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, window, [=] {
        const auto failure = Start_History(program_dir, work_dir);
        if (!failure)
            return;
        auto* message =
            new QMessageBox(QMessageBox::Warning, "Tazel Morvish history",
                            QString::fromLocal8Bit(failure->c_str()), QMessageBox::Ok, window);
        message->setObjectName("History_Message");
        message->setModal(false);
        message->setAttribute(Qt::WA_DeleteOnClose);
        message->show();
    });
}

} // namespace tazel
