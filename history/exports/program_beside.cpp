/*
 * Replaces this process with a sibling executable from the same folder, and reports why on `err`
 * when that cannot be done. The folder is found through the running executable's own path, so a
 * symlink used to start the program does not redirect the lookup.
 */
#include "program_beside.h"

#include "history_options.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace tazel {

int Become_Program_Beside(const char* name, const std::vector<std::string>& args, const char* self,
                          std::ostream& err) {
    std::error_code ec;
    // /proc/self/exe is the Linux link to the running executable; reading it resolves past any
    // symlink the program was started through.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / name;
    if (!ec) {
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // What was written so far is this process's; the next program starts its own buffers.
        std::cout.flush();
        ::execv(program.c_str(), argv.data());
    }
    // The reason comes from read_symlink when the path could not be found, and otherwise from the
    // failed execv.
    const int error = ec ? ec.value() : errno;
    err << self << ": cannot start '" << program.string() << "': " << std::strerror(error) << '\n';
    return History_Exit_Export_Failed;
}

} // namespace tazel
