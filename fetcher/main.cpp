// Tazel_Morvish_2, the fetcher: started by the monitor at each tick, it fetches the page named in
// the URL file once into the web file and stops.
#include "fetcher_window.h"
#include "http_get.h"

#include <QApplication>
#include <filesystem>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tazel::fetcher::Form1 form(std::filesystem::current_path(), [](const std::string& url) {
        return tazel::Http_Get(url, tazel::Request_Timeout);
    });
    form.showMinimized();
    return app.exec();
}
