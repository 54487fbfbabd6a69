// Which discovery configs this working directory has put on a broker, remembered across starts
// in a small file of the feeds' own, so that a config no longer published (the topic prefix or
// the discovery prefix changed, or a later version dropped an entity) gets an empty retained
// config on its old topic and Home Assistant removes the entity, instead of keeping it
// unavailable for ever. The monitor's own files are never touched.
#pragma once

#include "discovery.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

inline constexpr std::string_view Published_Configs_Name = ".Tazel_Morvish_Discovery.txt";

// A config retired long ago is forgotten once this many are remembered.
inline constexpr std::size_t Most_Retired_Remembered = 256;

class Published_Configs {
public:
    // Reads what earlier starts published (nothing when there is no file) and compares it with
    // `configs`, this start's. Throws File_Error when the file exists and cannot be read.
    Published_Configs(std::filesystem::path file, std::vector<Discovery_Config> configs);

    // What every connection sends: the removals first, so that Home Assistant has let go of an
    // old entity before a new config with the same unique id arrives, then the configs.
    std::vector<Discovery_Config> Connect_Set() const;

    const std::vector<std::string>& Retired() const { return retired_; }

    // Before connecting: the file holds this start's topics and the retired ones, so a monitor
    // stopped before its removals reach a broker sends them on its next start. Throws File_Error.
    void Remember() const;
    // Once a connection has taken the whole set: the removals are done and only this start's
    // topics stay. Throws File_Error.
    void Forget_Retired();

private:
    void Write(const std::vector<std::string>& retired) const;

    std::filesystem::path file_;
    std::vector<Discovery_Config> configs_;
    std::vector<std::string> retired_; // in the order the file gave them
};

} // namespace tazel
