// Tazel_Morvish_2, the fetcher: started by the monitor at each tick, it fetches the page named in
// the URL file once into the web file and stops.
#include "fetcher_window.h"
#include "http_get.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

constexpr const char* Usage_Text =
    "usage: Tazel_Morvish_2 [--help]\n"
    "\n"
    "The monitor's page fetcher. The monitor starts it without arguments at every tick, in its\n"
    "working directory: it reads the address from line 1 of Tazel_Morvish_URL.txt, fetches it\n"
    "(10 s and 16 MiB at most) into Tazel_Morvish_2.txt and exits. Started by hand it does the\n"
    "same in the current directory.\n"
    "\n"
    "Exit status: 0 a page was written; 1 no page (the web file stays \"ERASED\"); 2 bad usage;\n"
    "3 an answer was written that is empty or came with an HTTP error status. The reason for 1\n"
    "and 3 is one line on the standard error.\n";

} // namespace

int main(int argc, char** argv) {
    // Checked before the application is made: a question about the program must not fetch or
    // write a file.
    if (argc > 1) {
        const std::string_view first = argv[1];
        if (argc == 2 && (first == "--help" || first == "-h")) {
            std::fputs(Usage_Text, stdout);
            return 0;
        }
        std::fprintf(stderr,
                     "Tazel_Morvish_2: takes no arguments, got '%s'; the monitor starts it "
                     "without any (--help gives the usage)\n",
                     argv[1]);
        return tazel::Fetch_Exit_Usage;
    }
    // The monitor reads the reason line from a pipe; a monitor that stopped meanwhile must not
    // end the fetcher with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    tazel::fetcher::Form1 form(std::filesystem::current_path(), [](const std::string& url) {
        return tazel::Http_Get(url, tazel::Request_Timeout);
    });
    form.showMinimized();
    return app.exec();
}
