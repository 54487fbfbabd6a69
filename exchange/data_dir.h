// Where an installed program keeps its files when started from a menu or by the service
// manager, neither of which gives it a working directory of the user's choosing.
#pragma once

#include <filesystem>
#include <optional>

namespace tazel {

// $XDG_DATA_HOME/tazel-morvish, or ~/.local/share/tazel-morvish where XDG_DATA_HOME is unset,
// empty or relative (the base directory rules ignore a relative one). Takes the two variables'
// values (null when unset); nothing when neither gives an absolute directory.
std::optional<std::filesystem::path> User_Data_Dir(const char* xdg_data_home, const char* home);

// The same, from this process's environment.
std::optional<std::filesystem::path> User_Data_Dir();

} // namespace tazel
