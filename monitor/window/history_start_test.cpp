#include "form1.h"
#include "history_start.h"
#include "temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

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
    QTRY_VERIFY_WITH_TIMEOUT(work.Exists("started_here"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(work.Read("started_here")),
                              QString::fromStdString(work.Path().string() + "\n"), 10000);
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

TEST(History_Start, TheMonitorsWindowHasIt) {
    Temp_Dir work;
    Form1 form(
        work.Path(), [] {}, "u");
    EXPECT_TRUE(form.findChild<QAction*>("History_Action"));
}

} // namespace
} // namespace tazel
