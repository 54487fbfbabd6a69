// Tazel_Morvish_1, the monitor: one window, driven by its 30-second timer. Every file it uses
// lives in the directory it is started in.
#include "feed_notice.h"
#include "monitor_feeds.h"
#include "report_line.h"
#include "window/fetcher_start.h"
#include "window/form1.h"
#include "window/quit_on_signal.h"
#include "work_dir_lock.h"

#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tazel::Quit_On_Signals(app);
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
    // What the settings turned off is said in the window too, once: whoever started the
    // monitor from a menu never sees the standard error. Those are the lines of the start
    // itself; the link's thread reports its connection later, and only on the standard error.
    std::vector<std::string> turned_off;
    std::atomic<bool> starting_feeds = true;
    const auto main_thread = std::this_thread::get_id();
    const auto feeds = tazel::Monitor_Feeds::Start(form.Model(), [&](const std::string& line) {
        tazel::Report_Line(line);
        if (starting_feeds && std::this_thread::get_id() == main_thread)
            turned_off.push_back(line);
    });
    starting_feeds = false;
    for (const auto& line : turned_off)
        form.Add_Standing_Notice(QString::fromLocal8Bit(line.c_str()));
    if (feeds)
        form.Set_After_Tick(
            [&feeds](const tazel::Monitor& m, QWidget& window) { feeds->After_Tick(m, window); });
    form.show();
    tazel::Show_Feed_Notice(form, turned_off);
    return app.exec();
}
