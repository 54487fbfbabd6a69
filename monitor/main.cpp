// Tazel_Morvish_1, the monitor: one window, driven by its 30-second timer. Every file it uses
// lives in its working directory: the one it is started in, or the one its options name.
#include "data_dir.h"
#include "feed_notice.h"
#include "metrics_server.h"
#include "monitor_feeds.h"
#include "monitor_metrics.h"
#include "monitor_options.h"
#include "report_line.h"
#include "service_status.h"
#include "window/fetcher_start.h"
#include "window/form1.h"
#include "window/quit_on_signal.h"
#include "window/screen.h"
#include "window/service_notify.h"
#include "work_dir_lock.h"

#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The directory the options name, made the current one so that everything the monitor starts
// finds its files there too; nothing when it cannot be had (the reason in `why`).
std::optional<std::filesystem::path> Enter_Work_Dir(const tazel::Monitor_Options& options,
                                                    std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = ".";
    if (options.Work_Dir) {
        dir = *options.Work_Dir;
        if (!fs::is_directory(dir, ec)) {
            why = "'" + dir.string() + "' is not a directory";
            return std::nullopt;
        }
    } else if (options.Data_Dir) {
        const auto data_dir = tazel::User_Data_Dir();
        if (!data_dir) {
            why = "neither XDG_DATA_HOME nor HOME names a directory for the data";
            return std::nullopt;
        }
        dir = *data_dir;
        fs::create_directories(dir, ec);
        if (ec) {
            why = "cannot make '" + dir.string() + "': " + ec.message();
            return std::nullopt;
        }
    }
    fs::current_path(dir, ec);
    if (ec) {
        why = "cannot enter '" + dir.string() + "': " + ec.message();
        return std::nullopt;
    }
    return fs::current_path();
}

} // namespace

int main(int argc, char** argv) {
    tazel::Monitor_Options options;
    try {
        options = tazel::Parse_Monitor_Arguments({argv + 1, argv + argc});
    } catch (const tazel::Monitor_Usage_Error& e) {
        std::cerr << "Tazel_Morvish_1: " << e.what() << " (--help gives the usage)\n";
        return tazel::Monitor_Exit_Usage;
    }
    if (options.Help) {
        std::cout << tazel::Monitor_Usage_Text;
        return 0;
    }
    if (options.No_Window)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    tazel::Quit_On_Signals(app);
    // A message that cannot wait for the window: on the standard error, and in a dialog where
    // someone can close it.
    auto refuse = [](const std::string& why) {
        const std::string message = "Tazel_Morvish_1 does not start: " + why + ".";
        tazel::Report_Line(message, tazel::Line_Priority::Stop);
        if (tazel::Dialogs_Can_Show())
            QMessageBox::critical(nullptr, "Tazel Morvish grid-conditions monitor",
                                  QString::fromLocal8Bit(message));
    };
    std::string why;
    const auto work_dir = Enter_Work_Dir(options, why);
    if (!work_dir) {
        refuse(why);
        return tazel::Monitor_Exit_No_Directory;
    }
    // Before anything touches a file: a second monitor here would replace the first one's
    // running log under it.
    const auto lock = tazel::Work_Dir_Lock::Take(*work_dir, why);
    if (!lock) {
        refuse(why);
        return tazel::Monitor_Exit_In_Use;
    }
    // Asked for and not to be had is a start refused: a monitor that runs unwatched while its
    // unit promises watching would be found out only by the alert on its absence.
    tazel::Monitor_Metrics metrics(TAZEL_VERSION);
    std::unique_ptr<tazel::Metrics_Server> metrics_server;
    if (options.Metrics) {
        metrics_server = tazel::Metrics_Server::Start(*options.Metrics, why);
        if (!metrics_server) {
            refuse(why);
            return tazel::Monitor_Exit_No_Metrics;
        }
        metrics_server->Publish(metrics.Text());
    }
    // The URL box starts with the built-in address; TAZEL_MORVISH_URL lets a demo or a test
    // point a fresh monitor elsewhere before its first tick (the user can always type another).
    const char* url_override = std::getenv("TAZEL_MORVISH_URL");
    const std::string url = url_override ? url_override : TAZEL_DEFAULT_URL;
    auto fetcher = tazel::Make_Fetcher_Hooks(tazel::Program_Dir(), *work_dir);
    tazel::Form1 form(*work_dir, std::move(fetcher.Start), url);
    form.Model().Last_Fetch_Report = std::move(fetcher.Last_Report);
    // The feeds are off unless Tazel_Morvish_Settings.ini turns one on; they follow the ticks and
    // never hold one up.
    // What the settings turned off is said in the window too, once: whoever started the
    // monitor from a menu never sees the standard error. Those are the lines of the start
    // itself; the link's thread reports its connection later, and only on the standard error.
    std::vector<std::string> turned_off;
    std::atomic<bool> starting_feeds = true;
    const auto main_thread = std::this_thread::get_id();
    const auto feeds =
        tazel::Monitor_Feeds::Start(form.Model().Work_Dir, [&](const std::string& line) {
            tazel::Report_Line(line);
            if (starting_feeds && std::this_thread::get_id() == main_thread)
                turned_off.push_back(line);
        });
    starting_feeds = false;
    for (const auto& line : turned_off)
        form.Add_Standing_Notice(QString::fromLocal8Bit(line.c_str()));
    // A broker away is said in the tooltip while it lasts, and once in a notice when it lasts.
    form.Set_Changing_Notices([&feeds, &form] {
        const auto trouble = feeds ? feeds->Trouble() : std::nullopt;
        if (!trouble)
            return QStringList{};
        if (trouble->Notice_Due && tazel::Dialogs_Can_Show())
            tazel::Show_Connection_Notice(form, trouble->Line);
        return QStringList{QString::fromLocal8Bit(trouble->Line.c_str())};
    });
    form.Set_After_Tick(
        [&feeds, &form, &metrics, &metrics_server,
         fetch_duration = std::move(fetcher.Last_Duration)](
            const tazel::Tick_Outcome& tick, const tazel::Monitor& m, QWidget& window) {
            if (metrics_server) {
                metrics.Set_Fetch_Duration(fetch_duration());
                const std::chrono::duration<double> now =
                    std::chrono::system_clock::now().time_since_epoch();
                metrics.After_Tick(tick, m.Reading, form.Health(), now.count());
                metrics_server->Publish(metrics.Text());
            }
            if (feeds)
                feeds->After_Tick(tick, window);
            tazel::Service_Notify::Tick_Returned(tazel::Service_Status_Text(tick, m));
        });
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [] { tazel::Service_Notify::Stopping(); });
    form.show(); // starts the timer
    tazel::Service_Notify::Ready();
    tazel::Show_Feed_Notice(form, turned_off);
    return app.exec();
}
