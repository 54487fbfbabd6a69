/*
 * Finds temporary files that Replace_File left in a working directory for processes that have
 * ended, and removes those whose loss drops nothing. A dot-file is matched against the temporary
 * names of the running log and the merge file, then of the URL and web files. Files of a live
 * process, files that match no name and files that are not regular are skipped. Temporaries of the
 * first two names are removable only when their whole lines open the merged lines, and are
 * otherwise kept. Remove_Leftovers then deletes the removable ones.
 */
#include "merge_leftovers.h"

#include "exchange_files.h"
#include "log_names.h"
#include "text_lines.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace tazel {

namespace {

// The temporary name Replace_File gives `name`: ".NAME.tmp.PID.N".
std::optional<pid_t> Temporary_Of(std::string_view file, std::string_view name) {
    std::string prefix = ".";
    prefix += name;
    prefix += ".tmp.";
    if (!file.starts_with(prefix))
        return std::nullopt;
    file.remove_prefix(prefix.size());
    const auto dot = file.find('.');
    // An empty PID, as in ".NAME.tmp..3", or no dot after the PID, means the name is not a
    // temporary.
    if (dot == 0 || dot == std::string_view::npos)
        return std::nullopt;
    pid_t pid = 0;
    for (const char c : file.substr(0, dot)) {
        // Checked before multiplying, so the value reached is at most 100'000'000 × 10 + 9, which
        // fits in a 32-bit signed value.
        if (c < '0' || c > '9' || pid > 100'000'000)
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// A process that may still be writing it: a fetcher of the last run can outlive its monitor.
bool Still_Running(pid_t pid) {
    // Signal 0 only tests the process: success or EPERM means it exists, and any other error means
    // it is gone.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Whole lines of the file, a last line cut short by the kill left out: it is part of a line that
// the merge writes whole.
bool Is_Copy_Of(const std::filesystem::path& file, const std::vector<std::string>& merged) {
    std::string bytes;
    try {
        bytes = Read_File_Bytes(file);
    } catch (const std::system_error&) {
        return false;
    }
    const auto end = bytes.rfind(Line_End);
    // With lines a and b ended and c cut short, only a and b are compared. With no line end at all
    // nothing is kept, and zero lines count as a copy.
    bytes.resize(end == std::string::npos ? 0 : end + Line_End.size());
    const std::vector<std::string> lines = Split_Lines(bytes);
    // The file's lines must match the first merged lines one for one.
    if (lines.size() > merged.size())
        return false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != merged[i])
            return false;
    return true;
}

} // namespace

Leftovers Find_Merge_Leftovers(const std::filesystem::path& dir,
                               const std::vector<std::string>& merged_lines) {
    Leftovers found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with("."))
            continue;
        std::optional<pid_t> pid;
        bool merge_file = true;
        for (const std::string_view name : {Running_Log_Name, Merge_File_Name})
            if (!pid)
                pid = Temporary_Of(file, name);
        if (!pid) {
            merge_file = false;
            for (const std::string_view name : {Url_File_Name, Web_File_Name})
                if (!pid)
                    pid = Temporary_Of(file, name);
        }
        // is_regular_file reports false when it fails, so an entry that cannot be examined is
        // skipped.
        if (!pid || Still_Running(*pid) || !entry.is_regular_file(error))
            continue;
        // Temporaries of the URL and web files are removable outright; a merge temporary holding a
        // line that differs from the merge is kept.
        if (!merge_file || Is_Copy_Of(entry.path(), merged_lines))
            found.Removable.push_back(entry.path());
        else
            found.Kept.push_back(entry.path());
    }
    return found;
}

void Remove_Leftovers(const Leftovers& leftovers) {
    std::error_code error;
    // The error-code form leaves a file that cannot be removed in place without stopping the rest.
    for (const auto& file : leftovers.Removable)
        std::filesystem::remove(file, error);
}

} // namespace tazel
