// The files the monitor keeps in its working directory, and how a failure on one of them is told:
// by the name the user sees in the directory and by what the file is for.
#pragma once

#include "log_names.h"
#include "run_time_error.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tazel {

// Held locked for a monitor's whole run, so that a second one in the same directory stops
// before it touches a file of the first.
inline constexpr std::string_view Lock_File_Name = ".Tazel_Morvish.lock";

// The path of a file of the working directory. Throws a file error for a name that could
// reach outside it (a separator, "..", a control character), as for any name that cannot be
// opened: parts of some names come from the page.
std::filesystem::path Work_File(const std::filesystem::path& work_dir, std::string_view name);

// What a file of the working directory is for ("the running log", "the dated log"), or empty
// for a name that is none of the monitor's.
std::string_view File_Role(std::string_view name);

// A failed file operation as a failure of the update: "cannot write 'NAME' (the running log):
// No space left on device".
Run_Time_Error As_File_Error(const std::system_error& e);

} // namespace tazel
