/*
 * Puts an "Open the history" action on a window, reached by Ctrl+H and by a right click anywhere
 * on it. Triggering it starts the history program with the work directory and, if that fails,
 * shows the reason in a warning that does not block the window. The event filter covers only
 * children that exist when Add_History_Action runs, so the window's controls must be built first.
 */
#include "history_start.h"

#include "program_start.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

namespace tazel {

namespace {

// The window's own menu over every box on it too: the boxes keep their editing entries, with
// the window's after them, so the history is found wherever a person clicks.
class Window_Menu_Everywhere : public QObject {
public:
    Window_Menu_Everywhere(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Other events and the window itself pass through untouched; the window shows the actions
        // through ActionsContextMenu.
        if (event->type() != QEvent::ContextMenu || !widget || widget == window_)
            return false;
        QMenu* menu = nullptr;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            menu = edit->createStandardContextMenu();
            menu->addSeparator();
        } else {
            menu = new QMenu(widget);
        }
        menu->addActions(window_->actions());
        // The menu pops up without blocking and frees itself once closed; returning true stops the
        // box from also opening its own menu.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    QWidget* window_;
};

} // namespace

std::optional<std::string> Start_History(const std::filesystem::path& program_dir,
                                         const std::filesystem::path& work_dir) {
    // No value means the program started; otherwise the text is shown to the user.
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
    auto* everywhere = new Window_Menu_Everywhere(window);
    for (auto* child : window->findChildren<QWidget*>())
        child->installEventFilter(everywhere);
    // [=] copies both paths into the lambda, so it outlives this call; using window as the context
    // drops the connection when the window is destroyed.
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
