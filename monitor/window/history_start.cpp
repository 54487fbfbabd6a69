#include "history_start.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QWidget>

namespace tazel {

std::optional<std::string> Start_History(const std::filesystem::path& program_dir,
                                         const std::filesystem::path& work_dir) {
    const std::filesystem::path program = program_dir / History_Program_Name;
    const QString name = QFile::decodeName(program.c_str());
    const QFileInfo info(name);
    QString reason;
    if (!info.exists()) {
        reason = "no such file";
    } else if (!info.isFile() || !info.isExecutable()) {
        reason = "not an executable file";
    } else {
        QProcess process;
        process.setProgram(name);
        process.setWorkingDirectory(QFile::decodeName(work_dir.c_str()));
        if (process.startDetached())
            return std::nullopt;
        reason = process.errorString();
    }
    return "cannot start " + program.string() + ": " + reason.toStdString();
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
