// Tazel_Morvish_History_Window: the history's window and the exports Qt draws. The history
// program hands it every command it does not carry out itself, with the same arguments; run
// alone it takes them all, as the history program does.
#include "drawn_exports.h"
#include "history_run.h"
#include "history_window.h"
#include "one_window.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <system_error>

namespace {

// Whether Qt has anything to open a window on. Without, it aborts in its own words: a user who
// ran the history on a box with no screen gets a line that says so and where the exports are.
bool Has_Display() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

int Open_Window(int argc, char** argv, const tazel::History_Options& options) {
    if (!Has_Display()) {
        std::cerr << "Tazel_Morvish_History: no display to open the window on (neither DISPLAY "
                     "nor WAYLAND_DISPLAY is set); the exports and --serve need none, see --help\n";
        return tazel::History_Exit_Export_Failed;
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

} // namespace

int main(int argc, char** argv) {
    return tazel::Run_History_Command(
        argc, argv, tazel::Qt_Drawn_Exports(),
        [&](const tazel::History_Options& options) { return Open_Window(argc, argv, options); });
}
