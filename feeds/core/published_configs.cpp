#include "published_configs.h"

#include "text_lines.h"

#include <algorithm>
#include <set>

namespace tazel {

Published_Configs::Published_Configs(std::filesystem::path file,
                                     std::vector<Discovery_Config> configs)
    : file_(std::move(file)), configs_(std::move(configs)) {
    std::vector<std::string> lines;
    std::error_code error;
    if (std::filesystem::exists(file_, error))
        Read_Lines(file_, lines);
    std::set<std::string> seen;
    for (const auto& config : configs_)
        seen.insert(config.Topic);
    // Only a discovery config's topic is ever emptied: a line edited into anything else is
    // left alone rather than wiping whatever a broker keeps there.
    for (auto& line : lines)
        if (line.ends_with("/config") && line.find_first_of("+#") == std::string::npos &&
            seen.insert(line).second && retired_.size() < Most_Retired_Remembered)
            retired_.push_back(std::move(line));
}

std::vector<Discovery_Config> Published_Configs::Connect_Set() const {
    std::vector<Discovery_Config> set;
    for (const auto& topic : retired_)
        set.push_back({topic, ""});
    set.insert(set.end(), configs_.begin(), configs_.end());
    return set;
}

void Published_Configs::Remember() const {
    Write(retired_);
}

void Published_Configs::Forget_Retired() {
    if (retired_.empty())
        return;
    Write({});
    retired_.clear();
}

void Published_Configs::Write(const std::vector<std::string>& retired) const {
    std::vector<std::string> lines;
    for (const auto& config : configs_)
        lines.push_back(config.Topic);
    lines.insert(lines.end(), retired.begin(), retired.end());
    const std::string bytes = Join_Lines(lines);
    std::string held;
    std::error_code error;
    if (std::filesystem::exists(file_, error))
        held = Read_File_Bytes(file_);
    // Written rarely, and the removals it keeps must survive a power cut.
    if (held != bytes)
        Replace_File(file_, bytes, true);
}

} // namespace tazel
