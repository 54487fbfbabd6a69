// Reading Tazel_Morvish_Settings.ini (an INI file, as QSettings reads one) into the entries the
// settings' rules check.
#pragma once

#include "feed_settings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tazel {

// Nothing when there is no such file. A file that is not INI leaves `problems` a line and no
// entries.
std::optional<Setting_Entries> Read_Settings_File(const std::filesystem::path& path,
                                                  std::vector<std::string>& problems);

} // namespace tazel
