// Tazel_Morvish_1, the monitor: one window, driven by its 30-second timer. Every file it uses
// lives in the directory it is started in.
#include "window/fetcher_start.h"
#include "window/form1.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::filesystem::path work_dir = std::filesystem::current_path();
    // The URL box starts with the built-in address; TAZEL_MORVISH_URL lets a demo or a test
    // point a fresh monitor elsewhere before its first tick (the user can always type another).
    const char* url_override = std::getenv("TAZEL_MORVISH_URL");
    const std::string url = url_override ? url_override : TAZEL_DEFAULT_URL;
    tazel::Form1 form(work_dir, tazel::Make_Fetcher_Starter(tazel::Program_Dir(), work_dir), url);
    form.show();
    return app.exec();
}
