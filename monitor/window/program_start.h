// Starting the monitor's companion programs (the fetcher at every tick, the history on request):
// from the monitor's own folder only, in its working directory, without waiting for them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

// The directory of the running monitor's own program file. Needs the QCoreApplication.
std::filesystem::path Program_Dir();

// Starts `program_dir`/`name` without arguments in `work_dir` and returns at once; the program
// runs on after the monitor stops. Only `program_dir` is looked in, never the working directory
// or PATH: the working directory holds files named from the page, and a program of that name
// elsewhere is not ours. Returns why it could not be started ("cannot start PATH: no such
// file"), checked at every start: the file may be replaced or removed while the monitor runs.
std::optional<std::string> Start_Beside(const std::filesystem::path& program_dir,
                                        std::string_view name,
                                        const std::filesystem::path& work_dir);

} // namespace tazel
