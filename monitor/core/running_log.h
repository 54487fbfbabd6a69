// The running log's output stream, held open from tick to tick.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tazel {

class Running_Log {
public:
    Running_Log() = default;
    Running_Log(const Running_Log&) = delete;
    Running_Log& operator=(const Running_Log&) = delete;
    ~Running_Log() { Close(); }

    // Opens for writing after what the file already holds (creating it when missing).
    void Open_Append(const std::filesystem::path& path);
    // Opens for writing, emptied.
    void Open_Truncate(const std::filesystem::path& path);
    void Close();
    bool Is_Open() const { return fd_ >= 0; }

    // Writes `line` and CR LF and, unless syncing is off, waits until they are on the disk: a
    // record shown as written survives a power cut. A write or sync that fails takes back
    // whatever part of the line reached the file, so a retry of the same line never leaves half
    // a line before it. Throws a file error when the log is not open or the write or sync fails.
    void Write_Line(std::string_view line);

    // On from the start, and the monitor's window never turns it off; a rebuild of the logs
    // from saved pages, which can simply be run again after a crash, may. The files the update
    // cycle replaces whole (the merged log at a restart, the dated logs, the excursion files)
    // are synced, or not, with the records.
    void Set_Sync(bool sync) { sync_ = sync; }
    bool Sync() const { return sync_; }

private:
    bool sync_ = true;
    int fd_ = -1;
    std::filesystem::path path_;
    std::int64_t size_ = 0; // bytes of whole lines in the file
};

} // namespace tazel
