// Starting the fetcher from the monitor's tick.
#pragma once

#include "monitor.h"
#include "program_start.h"

#include <filesystem>
#include <string_view>

namespace tazel {

inline constexpr std::string_view Fetcher_Program_Name = "Tazel_Morvish_2";

// Starts `program_dir`/Tazel_Morvish_2 (see Start_Beside); throws a file error naming the full
// path when it cannot, which stops the monitor.
Monitor::Fetcher_Starter Make_Fetcher_Starter(std::filesystem::path program_dir,
                                              std::filesystem::path work_dir);

} // namespace tazel
