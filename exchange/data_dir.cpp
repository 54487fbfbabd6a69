/*
 * Picks the per-user data directory from XDG_DATA_HOME, or else from HOME. Either is taken only
 * when it is an absolute path. The no-argument form reads both from the environment.
 */
#include "data_dir.h"

#include <cstdlib>

namespace tazel {

std::optional<std::filesystem::path> User_Data_Dir(const char* xdg_data_home, const char* home) {
    constexpr const char* Name = "tazel-morvish";
    // An empty value fails the leading-slash test, just as a relative one does.
    if (xdg_data_home && xdg_data_home[0] == '/')
        return std::filesystem::path(xdg_data_home) / Name;
    if (home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share" / Name;
    return std::nullopt;
}

std::optional<std::filesystem::path> User_Data_Dir() {
    return User_Data_Dir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

} // namespace tazel
