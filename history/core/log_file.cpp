#include "log_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace tazel {

namespace {

// Read at a time: a day's log (some 130 KB) in one read, and no more held whatever the file's
// size. A reader's buffer is zeroed whole when made, so room past that only costs pages.
constexpr size_t Chunk_Bytes = 256 << 10;

} // namespace

Directory_Handle::Directory_Handle(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), path);
}

Directory_Handle::~Directory_Handle() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::string_view> Not_Regular_Kind(mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

Log_File::Log_File(const Directory_Handle& dir, const std::string& name) {
    fd_ =
        ::openat(dir.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        // A link is refused by O_NOFOLLOW with ELOOP; a socket cannot be opened at all.
        struct stat st {};
        if (::fstatat(dir.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            not_regular_ = Not_Regular_Kind(st.st_mode);
        return;
    }
    if (::fstat(fd_, &stat_) != 0 || (not_regular_ = Not_Regular_Kind(stat_.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
}

Log_File::~Log_File() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t Scan_Lines(int fd, Line_Scan& scan, std::optional<std::int64_t> end,
                        std::string& buffer, Line_Visitor& visit) {
    if (buffer.size() < Chunk_Bytes)
        buffer.resize(Chunk_Bytes);
    std::int64_t bytes_read = 0;
    size_t have = 0; // bytes in the buffer, from scan.Offset on
    bool at_end = false;
    while (!at_end) {
        if (scan.In_Long_Line && have == 0) {
            const std::int64_t base = scan.Offset;
            // A file with holes (a sparse file written far past its end) holds no line end in
            // them: the next data is where the line can end.
            const off_t data = ::lseek(fd, static_cast<off_t>(base), SEEK_DATA);
            if (data < 0 && errno == ENXIO) {
                const off_t size = ::lseek(fd, 0, SEEK_END);
                if (size > base)
                    scan.Offset = end ? std::min<std::int64_t>(*end, size) : size;
                break;
            }
            if (data > base)
                scan.Offset = end ? std::min<std::int64_t>(*end, data) : data;
        }
        const std::int64_t read_at = scan.Offset + static_cast<std::int64_t>(have);
        size_t want = buffer.size() - have;
        if (end) {
            if (read_at >= *end)
                break;
            want = static_cast<size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(want), *end - read_at));
        }
        const ssize_t n = ::pread(fd, buffer.data() + have, want, static_cast<off_t>(read_at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
        bytes_read += n;
        // With an end given, reaching it ends the last line.
        at_end = end && scan.Offset + static_cast<std::int64_t>(have) >= *end;

        const char* const begin = buffer.data();
        const char* const stop = begin + have;
        const char* start = begin;
        for (;;) {
            const char* cr = static_cast<const char*>(
                std::memchr(start, '\r', static_cast<size_t>(stop - start)));
            if (scan.In_Long_Line) {
                if (!cr) {
                    start = stop;
                    break;
                }
                if (cr + 1 == stop && !at_end) {
                    start = cr; // its LF may follow
                    break;
                }
                start = cr + 1 < stop && cr[1] == '\n' ? cr + 2 : cr + 1;
                scan.In_Long_Line = false;
                continue;
            }
            if (!cr || (cr + 1 == stop && !at_end))
                break;
            ++scan.Lines;
            if (cr - start > Longest_Line)
                visit.Too_Long(scan.Lines, scan.Offset + (start - begin));
            else
                visit.Take(std::string_view(start, static_cast<size_t>(cr - start)), scan.Lines,
                           scan.Offset + (start - begin));
            start = cr + 1 < stop && cr[1] == '\n' ? cr + 2 : cr + 1;
        }
        const auto taken = static_cast<size_t>(start - begin);
        scan.Offset += static_cast<std::int64_t>(taken);
        have -= taken;
        if (have > 0 && taken > 0)
            std::memmove(buffer.data(), buffer.data() + taken, have);
        // A last CR may end a line of exactly the longest length.
        const bool last_cr = have > 0 && buffer[have - 1] == '\r' && !at_end;
        if (!scan.In_Long_Line &&
            static_cast<std::int64_t>(have - (last_cr ? 1 : 0)) > Longest_Line) {
            ++scan.Lines;
            visit.Too_Long(scan.Lines, scan.Offset);
            scan.In_Long_Line = true;
            // Its bytes so far are done with, but a last CR may be its end's first half.
            const size_t drop = last_cr ? have - 1 : have;
            scan.Offset += static_cast<std::int64_t>(drop);
            if (last_cr)
                buffer[0] = '\r';
            have -= drop;
        }
        if (have == buffer.size())
            buffer.resize(buffer.size() * 2);
    }
    return bytes_read;
}

} // namespace tazel
