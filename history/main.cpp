// Tazel_Morvish_History: what the monitor recorded in a working directory, as charts, events
// and summaries, or as exports written without a window. This program links no Qt: the exports
// and the web view start without loading a toolkit, which took a third of a year's export. The
// window and what Qt draws are the window's program's, beside this one, which this becomes.
#include "history_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* Window_Program = "Tazel_Morvish_History_Window";

} // namespace

int main(int argc, char** argv) {
    return tazel::Run_History_Command(argc, argv, {}, [&](const tazel::History_Options&) {
        // Beside this program, past any link to it (the one on the PATH, say).
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const auto window = self.parent_path() / Window_Program;
        if (!ec) {
            std::cout.flush();
            ::execv(window.c_str(), argv);
        }
        const int error = ec ? ec.value() : errno;
        std::cerr << "Tazel_Morvish_History: cannot start '" << window.string()
                  << "': " << std::strerror(error) << '\n';
        return tazel::History_Exit_Export_Failed;
    });
}
