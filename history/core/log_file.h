// One log opened as a file and read as lines. A log is only ever a regular file in the
// directory itself: a name that is a link is not followed (it could lead anywhere on the
// machine), and a FIFO or a device is never read (either can block a reader for good). A line
// that never ends costs neither memory nor a second reading: past Longest_Line bytes it is
// skipped as not a record, and reading goes on after its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tazel {

// Far beyond any record line (some 85 bytes) and any line a person would write.
inline constexpr std::int64_t Longest_Line = 64 * 1024;
inline constexpr std::string_view Line_Too_Long_Why = "longer than 65,536 bytes: not a record";

// A directory opened once for opening its logs by name.
class Directory_Handle {
public:
    // Throws std::system_error when it cannot be opened.
    explicit Directory_Handle(const std::string& path);
    Directory_Handle(const Directory_Handle&) = delete;
    Directory_Handle& operator=(const Directory_Handle&) = delete;
    ~Directory_Handle();
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Owns one descriptor for the length of one read, so no path leaves a file of the monitor's
// open.
class Log_File {
public:
    // Opens `name` in `dir` without following a link and without waiting (a FIFO with no
    // writer would hold the open); Is_Open is false when there is nothing to read, and then
    // Not_Regular says why when it is there but not a regular file.
    Log_File(const Directory_Handle& dir, const std::string& name);
    Log_File(const Log_File&) = delete;
    Log_File& operator=(const Log_File&) = delete;
    ~Log_File();

    bool Is_Open() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const struct stat& Stat() const { return stat_; }
    // "a FIFO", "a symbolic link", "a device", ...: what it is instead of a regular file.
    std::optional<std::string_view> Not_Regular() const { return not_regular_; }

private:
    int fd_ = -1;
    struct stat stat_ {};
    std::optional<std::string_view> not_regular_;
};

// What a file is when it is not a regular file; nothing for a regular file.
std::optional<std::string_view> Not_Regular_Kind(mode_t mode);

// Where the reading of one log stands.
struct Line_Scan {
    std::int64_t Offset = 0; // bytes taken: whole lines, and any line skipped as too long
    std::int64_t Lines = 0;  // lines taken, the one being skipped included
    bool In_Long_Line = false;
};

// What Scan_Lines hands on: each line with its number from 1 and the offset where it starts.
struct Line_Visitor {
    virtual ~Line_Visitor() = default;
    virtual void Take(std::string_view line, std::int64_t line_number, std::int64_t offset) = 0;
    virtual void Too_Long(std::int64_t line_number, std::int64_t offset) = 0;
};

// Reads the lines of `fd` from scan.Offset, at most `chunk` bytes at a time into `buffer`, and
// hands each on: take(line, line_number) without its line end, or too_long(line_number) once
// for a line past Longest_Line. Lines end at CR LF or a lone CR; a lone LF stays inside its line.
// With no `end` the file is read to its end as it is now, and a last line without its line
// end is left for later, as is a last CR, which may be the first half of a CR LF. With an `end`
// (a line end found before) nothing past it is read, and every line before it is whole.
// Returns the bytes read; stops at a read error, having taken what came before it.
std::int64_t Scan_Lines(int fd, Line_Scan& scan, std::optional<std::int64_t> end,
                        std::string& buffer, Line_Visitor& visit);

} // namespace tazel
