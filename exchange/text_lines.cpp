#include "text_lines.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tazel {

namespace {

std::system_error Errno_Error(const std::string& what, const std::filesystem::path& path) {
    return std::system_error(errno, std::generic_category(), what + " '" + path.string() + "'");
}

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
            throw Errno_Error("cannot write", path);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace

std::vector<std::string> Split_Lines(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r')
            continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.emplace_back(bytes.substr(start));
    return lines;
}

std::string Read_File_Bytes(const std::filesystem::path& path) {
    File_Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw Errno_Error("cannot open", path);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Errno_Error("cannot read", path);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

void Read_Lines(const std::filesystem::path& path, std::vector<std::string>& lines) {
    File_Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw Errno_Error("cannot open", path);
    std::string pending;
    bool pending_cr = false; // the last byte read was a CR whose LF may come in the next read
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Errno_Error("cannot read", path);
        }
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            char c = buffer[i];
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
    }
    if (!pending.empty())
        lines.push_back(std::move(pending));
}

void Replace_File(const std::filesystem::path& path, std::string_view bytes, bool durable) {
    static std::atomic<unsigned> counter{0};
    // Hidden, and not beginning with the final name: a temporary file left behind by a kill, or
    // by a directory that turned read-only before it could be removed, must never pass for the
    // file itself (a dated log under its own prefix, half written).
    const std::filesystem::path temp =
        path.parent_path() / ("." + path.filename().string() + ".tmp." +
                              std::to_string(::getpid()) + "." + std::to_string(counter++));
    {
        File_Descriptor fd(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (fd.Get() < 0)
            throw Errno_Error("cannot create", temp);
        try {
            Write_All(fd.Get(), bytes, temp);
            if (durable && ::fsync(fd.Get()) != 0)
                throw Errno_Error("cannot sync", temp);
            if (fd.Release_And_Close() != 0)
                throw Errno_Error("cannot close", temp);
        } catch (...) {
            ::unlink(temp.c_str());
            throw;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        auto error = Errno_Error("cannot rename over", path);
        ::unlink(temp.c_str());
        throw error;
    }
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
