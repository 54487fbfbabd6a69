#include "text_lines.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tazel {

namespace {

// Owns one descriptor so that no failure path leaves a file open.
class File_Descriptor {
public:
    explicit File_Descriptor(int fd) : fd_(fd) {}
    File_Descriptor(const File_Descriptor&) = delete;
    File_Descriptor& operator=(const File_Descriptor&) = delete;
    ~File_Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closing can report a delayed write error, so the success path closes explicitly.
    int Release_And_Close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd);
    }

private:
    int fd_;
};

void Write_All(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw File_Error(errno, "cannot write", path);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// The one read loop: hands each chunk of the file to `take` as it arrives, so that a reader can
// keep what it has when a later read fails.
template <typename Take> void Read_Chunks(const std::filesystem::path& path, Take take) {
    File_Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw File_Error(errno, "cannot open", path);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw File_Error(errno, "cannot read", path);
        }
        if (n == 0)
            return;
        take(std::string_view(buffer, static_cast<size_t>(n)));
    }
}

} // namespace

File_Error::File_Error(int error_number, std::string operation, std::filesystem::path path)
    : std::system_error(error_number, std::generic_category(),
                        operation + " '" + path.filename().string() + "'"),
      operation_(std::move(operation)), path_(std::move(path)) {}

std::vector<std::string> Split_Lines(std::string_view bytes) {
    std::vector<std::string> lines;
    Append_Lines(bytes, lines);
    return lines;
}

namespace {

// Hands each line of `bytes` to `take`, by the rules of Split_Lines.
template <typename Take> void For_Each_Line(std::string_view bytes, Take take) {
    size_t start = 0;
    for (size_t i; (i = bytes.find('\r', start)) != std::string_view::npos;) {
        take(bytes.substr(start, i - start));
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        take(bytes.substr(start));
}

} // namespace

void Append_Lines(std::string_view bytes, std::vector<std::string>& lines) {
    For_Each_Line(bytes, [&](std::string_view line) { lines.emplace_back(line); });
}

void Assign_Lines(std::string_view bytes, std::vector<std::string>& lines) {
    size_t count = 0;
    For_Each_Line(bytes, [&](std::string_view line) {
        if (count < lines.size())
            lines[count].assign(line);
        else
            lines.emplace_back(line);
        ++count;
    });
    lines.resize(count);
}

std::string Read_File_Bytes(const std::filesystem::path& path) {
    std::string bytes;
    Read_Chunks(path, [&](std::string_view chunk) { bytes += chunk; });
    return bytes;
}

void Read_Lines(const std::filesystem::path& path, std::vector<std::string>& lines) {
    std::string pending;
    bool pending_cr = false; // the last byte read was a CR whose LF may come in the next read
    Read_Chunks(path, [&](std::string_view chunk) {
        for (char c : chunk) {
            if (pending_cr) {
                pending_cr = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r') {
                lines.push_back(std::move(pending));
                pending.clear();
                pending_cr = true;
            } else {
                pending.push_back(c);
            }
        }
    });
    if (!pending.empty())
        lines.push_back(std::move(pending));
}

void Replace_File(const std::filesystem::path& path, std::string_view bytes, bool durable) {
    static std::atomic<unsigned> counter{0};
    // Read once: the monitor replaces two files every tick, and the id never changes in a process
    // that does not fork.
    static const std::string pid = std::to_string(::getpid());
    // Hidden, and not beginning with the final name: a temporary file left behind by a kill, or
    // by a directory that turned read-only before it could be removed, must never pass for the
    // file itself (a dated log under its own prefix, half written).
    std::string temp_name = ".";
    temp_name += path.filename().string();
    temp_name += ".tmp.";
    temp_name += pid;
    temp_name += '.';
    temp_name += std::to_string(counter++);
    const std::filesystem::path temp = path.parent_path() / temp_name;
    {
        File_Descriptor fd(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
        // Every failure names the file being replaced: the temporary name means nothing to a
        // user, and the file it stands for is the one that could not be written.
        if (fd.Get() < 0)
            throw File_Error(errno, "cannot write", path);
        try {
            Write_All(fd.Get(), bytes, path);
            if (durable && ::fsync(fd.Get()) != 0)
                throw File_Error(errno, "cannot write", path);
            if (fd.Release_And_Close() != 0)
                throw File_Error(errno, "cannot write", path);
        } catch (...) {
            ::unlink(temp.c_str());
            throw;
        }
    }
    // A rename over an existing file makes ext4 start writing the new file's data out at once,
    // which is what a durable file wants and a file rewritten every tick does not. Exchanging
    // the names does not; the old file, now under the temporary name, is then removed. Only over
    // a regular file: a folder or a link swapped away would be left under a hidden name.
    if (!durable) {
        struct stat target {};
        if (::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
                // The new file is in place whatever happens now; an old one left behind keeps
                // its hidden name.
                ::unlink(temp.c_str());
                return;
            }
            // A file system or a kernel without the exchange takes the rename below; any other
            // failure would fail it as well, and the rename tells why.
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        File_Error error(errno, "cannot replace", path);
        ::unlink(temp.c_str());
        throw error;
    }
}

void Write_File(const std::filesystem::path& path, std::string_view bytes) {
    File_Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.Get() < 0)
        throw File_Error(errno, "cannot write", path);
    Write_All(fd.Get(), bytes, path);
    if (fd.Release_And_Close() != 0)
        throw File_Error(errno, "cannot write", path);
}

std::string Join_Lines(const std::vector<std::string>& lines) {
    std::string bytes;
    size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + Line_End.size();
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += Line_End;
    }
    return bytes;
}

} // namespace tazel
