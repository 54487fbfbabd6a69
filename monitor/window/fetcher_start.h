// Starting the fetcher from the monitor's tick.
#pragma once

#include "monitor.h"

#include <filesystem>
#include <string_view>

namespace tazel {

inline constexpr std::string_view Fetcher_Program_Name = "Tazel_Morvish_2";

// The directory of the running monitor's own program file. Needs the QCoreApplication.
std::filesystem::path Program_Dir();

// Starts `program_dir`/Tazel_Morvish_2 without arguments in `work_dir` and returns at once;
// the fetcher runs on after the monitor stops. Only `program_dir` is looked in, never the
// working directory or PATH: the working directory holds files named from the page, and a
// program of that name elsewhere is not ours. Throws a file error naming the full path when the
// program is missing, not executable, or cannot be started.
Monitor::Fetcher_Starter Make_Fetcher_Starter(std::filesystem::path program_dir,
                                              std::filesystem::path work_dir);

} // namespace tazel
