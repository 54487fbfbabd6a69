/*
 * Keeps file names inside the working directory and describes file failures by name and purpose.
 * Work_File refuses any name that could reach outside the directory. File_Role matches a bare name
 * against the monitor's fixed names and prefixes. As_File_Error uses File_Role to turn a
 * File_Error into an update failure, and falls back to the bare message for any other system
 * error.
 */
#include "work_files.h"

#include "exchange_files.h"
#include "text_lines.h"

#include <string>

namespace tazel {

std::filesystem::path Work_File(const std::filesystem::path& work_dir, std::string_view name) {
    // An empty name is refused, and so is ".." anywhere in the name, as in "a..b", not only as a
    // whole component.
    bool plain = !name.empty() && name.find("..") == std::string_view::npos;
    for (unsigned char c : name)
        plain = plain && c >= 0x20 && c != 0x7F && c != '/' && c != '\\';
    if (!plain)
        throw Run_Time_Error(Failure_Kind::File_Error,
                             "cannot open '" + std::string(name) + "': not a plain file name");
    return work_dir / name;
}

std::string_view File_Role(std::string_view name) {
    if (name == Url_File_Name)
        return "the URL file";
    if (name == Web_File_Name)
        return "the web file";
    if (name == Running_Log_Name)
        return "the running log";
    if (name == Merge_File_Name)
        return "the restart merge file";
    if (name.starts_with(Dated_Log_Prefix))
        return "the dated log";
    if (name.starts_with(Excursion_Day_File_Prefix))
        return "the day's excursion file";
    if (name.starts_with(Excursion_Snapshot_Prefix))
        return "the excursion snapshot file";
    if (name == Lock_File_Name)
        return "the lock file";
    return {};
}

Run_Time_Error As_File_Error(const std::system_error& e) {
    const auto* file = dynamic_cast<const File_Error*>(&e);
    if (file == nullptr)
        return Run_Time_Error(Failure_Kind::File_Error, e.what());
    // Only the last path component is shown: the name as it appears in the directory.
    const std::string name = file->Path().filename().string();
    std::string reason = file->Operation() + " '" + name + "'";
    if (const auto role = File_Role(name); !role.empty())
        reason += " (" + std::string(role) + ")";
    return Run_Time_Error(Failure_Kind::File_Error, reason + ": " + file->code().message());
}

} // namespace tazel
