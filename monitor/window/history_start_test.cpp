#include "form1.h"
#include "history_start.h"
#include "qt_wait.h"
#include "temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <vector>

namespace tazel {
namespace {

using testing::Temp_Dir;

// A stand-in for the history program that notes where it was started.
void Write_Stand_In(const Temp_Dir& programs) {
    const auto path = programs / std::string(History_Program_Name);
    std::ofstream(path) << "#!/bin/sh\npwd > started_here\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(History_Start, StartsTheProgramBesideTheMonitorInTheWorkingDirectory) {
    Temp_Dir programs, work;
    Write_Stand_In(programs);
    EXPECT_EQ(Start_History(programs.Path(), work.Path()), std::nullopt);
    // The file is there once the stand-in has written its line.
    ASSERT_TRUE(testing::Qt_Wait_Until(
        [&] { return work.Exists("started_here") && !work.Read("started_here").empty(); },
        std::chrono::seconds(10)));
    EXPECT_EQ(work.Read("started_here"), work.Path().string() + "\n");
}

TEST(History_Start, SaysWhyWhenTheProgramIsMissingOrNotAProgram) {
    Temp_Dir programs, work;
    const auto missing = Start_History(programs.Path(), work.Path());
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find((programs / "Tazel_Morvish_History").string() + ": no such file"),
              std::string::npos);
    programs.Write("Tazel_Morvish_History", "not a program");
    const auto not_executable = Start_History(programs.Path(), work.Path());
    ASSERT_TRUE(not_executable);
    EXPECT_NE(not_executable->find("not an executable file"), std::string::npos);
}

TEST(History_Start, CtrlHAndTheContextMenuOpenItAndAMissingProgramLeavesAMessage) {
    Temp_Dir programs, work;
    QWidget window;
    Add_History_Action(&window, programs.Path(), work.Path());
    auto* action = window.findChild<QAction*>("History_Action");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+H"));
    EXPECT_TRUE(window.actions().contains(action));
    EXPECT_EQ(window.contextMenuPolicy(), Qt::ActionsContextMenu);

    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    auto* message = window.findChild<QMessageBox*>("History_Message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_FALSE(message->isModal()) << "the monitor's ticks go on";
    EXPECT_TRUE(message->text().contains("no such file"));
}

// The histories running in `dir`, by their process ids.
std::vector<int> Histories_In(const std::filesystem::path& dir) {
    std::vector<int> found;
    const auto wanted = std::filesystem::canonical(dir);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::error_code ec;
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
        const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", ec);
        // The history program becomes its window's program (Tazel_Morvish_History_Window).
        if (!ec && exe.filename().string().starts_with(History_Program_Name) && cwd == wanted)
            found.push_back(std::stoi(name));
    }
    return found;
}

// True once the history `pid` listens on its socket for later starts of the same directory:
// before that, a second start finds no one, takes the directory itself, and the first leaves.
// Its one listening socket is known by inode; its path in /proc/net/unix is the one it was bound
// to, before it was moved to its name.
bool Listens_For_Later_Starts(int pid) {
    std::set<std::string> sockets;
    std::error_code ec;
    const auto fds = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (!ec && target.starts_with("socket:["))
            sockets.insert(target.substr(8, target.size() - 9));
    }
    // Num RefCount Protocol Flags Type St Inode Path; flag 0x10000 marks a listening socket.
    std::ifstream unix_sockets("/proc/net/unix");
    std::string line;
    std::getline(unix_sockets, line);
    while (std::getline(unix_sockets, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, inode;
        fields >> num >> refs >> protocol >> flags >> type >> state >> inode;
        if (sockets.contains(inode) && (std::stoul(flags, nullptr, 16) & 0x10000) != 0)
            return true;
    }
    return false;
}

// Ends every history still running in `dir` when the test ends, however it ends: a real history
// left behind keeps the test's output open, and the test runner then waits for it forever.
struct Histories_Ended_At_Exit {
    std::filesystem::path dir;
    ~Histories_Ended_At_Exit() {
        for (const int pid : Histories_In(dir))
            ::kill(pid, SIGKILL);
    }
};

TEST(History_Start, CtrlHTwiceLeavesOneHistoryForTheDirectory) {
    Temp_Dir work;
    const Histories_Ended_At_Exit ended{work.Path()};
    QWidget window;
    Add_History_Action(&window, HISTORY_PROGRAM_DIR, work.Path());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return Histories_In(work.Path()).size() == 1; },
                                       std::chrono::seconds(10)));
    const int first = Histories_In(work.Path()).front();
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return Listens_For_Later_Starts(first); },
                                       std::chrono::seconds(10)));
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    // The second start asks the first to come forward and leaves within a few seconds.
    QTest::qWait(4000);
    EXPECT_EQ(Histories_In(work.Path()), std::vector<int>{first});
}

TEST(History_Start, TheBoxesContextMenusOfferItToo) {
    Temp_Dir programs, work;
    QWidget window;
    auto* box = new QLineEdit(&window);
    Add_History_Action(&window, programs.Path(), work.Path());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box, &click);
    QMenu* menu = nullptr;
    for (auto* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(top); m && m->isVisible())
            menu = m;
    ASSERT_TRUE(menu);
    QStringList entries;
    for (auto* action : menu->actions())
        entries << action->text();
    EXPECT_TRUE(entries.contains("Open the history"));
    EXPECT_GT(entries.size(), 2) << "the box's own editing entries stay";
    menu->close();
}

TEST(History_Start, TheMonitorsWindowHasIt) {
    Temp_Dir work;
    Form1 form(
        work.Path(), [] {}, "u");
    EXPECT_TRUE(form.findChild<QAction*>("History_Action"));
}

} // namespace
} // namespace tazel
