// Tazel_Morvish_History: what the monitor recorded in a working directory, as charts, events
// and summaries, or as exports written without a window.
#include "data_dir.h"
#include "history_options.h"
#include "web_server.h"
#include "window/history_exports.h"
#include "window/history_window.h"
#include "window/one_window.h"

#include <QApplication>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <system_error>

int main(int argc, char** argv) {
    // Every time shown is a record's own clock; the machine's zone has no part in any of them,
    // and the charts' time axes would shift by it.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    tazel::History_Options options;
    try {
        options = tazel::Parse_History_Arguments({argv + 1, argv + argc});
    } catch (const tazel::History_Usage_Error& e) {
        // One line that names the fault: the whole usage would bury it.
        std::cerr << "Tazel_Morvish_History: " << e.what()
                  << "\nTry 'Tazel_Morvish_History --help' for more.\n";
        return tazel::History_Exit_Usage;
    }
    if (options.Help) {
        std::cout << tazel::History_Usage_Text;
        return 0;
    }
    std::error_code ec;
    if (options.Data_Dir) {
        const auto dir = tazel::User_Data_Dir();
        if (!dir) {
            std::cerr
                << "Tazel_Morvish_History: neither XDG_DATA_HOME nor HOME names a directory\n";
            return tazel::History_Exit_No_Directory;
        }
        // Opened from the menu before the monitor ever ran: an empty history, not an exit
        // nobody sees.
        std::filesystem::create_directories(*dir, ec);
        options.Dir = *dir;
    }
    if (!std::filesystem::is_directory(options.Dir, ec)) {
        std::cerr << "Tazel_Morvish_History: '" << options.Dir.string() << "' is not a directory\n";
        return tazel::History_Exit_No_Directory;
    }
    if (options.Exports())
        return tazel::Write_Exports(options, std::cerr);
    if (options.Serve) {
        // No window and no display: nothing of Qt's GUI is made for serving.
        const auto listen = tazel::Read_Listen_Address(*options.Serve);
        if (!listen) {
            std::cerr << "Tazel_Morvish_History: --serve takes [ADDRESS:]PORT, not '"
                      << *options.Serve << "'\nTry 'Tazel_Morvish_History --help' for more.\n";
            return tazel::History_Exit_Usage;
        }
        tazel::Web_Server_Options serve{*listen, {}, std::chrono::milliseconds(1000)};
        if (options.Auth_File)
            serve.Auth_File = *options.Auth_File;
        return tazel::Serve_History(options.Dir, serve, std::cerr);
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tazel Morvish");
    QApplication::setApplicationName("Tazel_Morvish_History");
    tazel::One_Window one_window(options.Dir);
    if (one_window.Raised_Another())
        return 0;
    try {
        tazel::History_Window window(options.Dir, options.Day, options.From, options.To);
        one_window.Raise_On_Request(&window);
        if (options.Statistics)
            window.Open_Statistics();
        window.show();
        const int status = app.exec();
        // Closed while years of logs are still being read: the history writes nothing, so the
        // read is left unfinished rather than waited for, and the window goes at once.
        if (window.Reading()) {
            std::cout.flush();
            std::cerr.flush();
            std::_Exit(status);
        }
        return status;
    } catch (const std::system_error& e) {
        std::cerr << "Tazel_Morvish_History: cannot read '" << options.Dir.string()
                  << "': " << e.what() << '\n';
        return tazel::History_Exit_No_Directory;
    }
}
