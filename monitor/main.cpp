// Tazel_Morvish_1, the monitor: one window, driven by its 30-second timer. Every file it uses
// lives in the directory it is started in.
#include "monitor_feeds.h"
#include "report_line.h"
#include "window/fetcher_start.h"
#include "window/form1.h"
#include "work_dir_lock.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::filesystem::path work_dir = std::filesystem::current_path();
    // Before anything touches a file: a second monitor here would replace the first one's
    // running log under it.
    std::string why;
    const auto lock = tazel::Work_Dir_Lock::Take(work_dir, why);
    if (!lock) {
        const std::string message = "Tazel_Morvish_1 does not start: " + why + ".";
        tazel::Report_Line(message);
        QMessageBox::critical(nullptr, "Tazel Morvish grid-conditions monitor",
                              QString::fromLocal8Bit(message));
        return 1;
    }
    // The URL box starts with the built-in address; TAZEL_MORVISH_URL lets a demo or a test
    // point a fresh monitor elsewhere before its first tick (the user can always type another).
    const char* url_override = std::getenv("TAZEL_MORVISH_URL");
    const std::string url = url_override ? url_override : TAZEL_DEFAULT_URL;
    tazel::Form1 form(work_dir, tazel::Make_Fetcher_Starter(tazel::Program_Dir(), work_dir), url);
    // The feeds are off unless Tazel_Morvish_Settings.ini turns one on; they follow the ticks and
    // never hold one up.
    const auto feeds = tazel::Monitor_Feeds::Start(
        form.Model(), [](const std::string& line) { tazel::Report_Line(line); });
    if (feeds)
        form.Set_After_Tick([&feeds](const tazel::Tick_Outcome& tick, const tazel::Monitor& m,
                                     QWidget& window) { feeds->After_Tick(tick, m, window); });
    form.show();
    return app.exec();
}
