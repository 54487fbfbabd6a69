#include "running_log.h"

#include "run_time_error.h"
#include "text_lines.h"
#include "work_files.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tazel {

namespace {

Run_Time_Error Log_Error(const std::string& what, const std::filesystem::path& path) {
    return As_File_Error(File_Error(errno, what, path));
}

} // namespace

void Running_Log::Open_Append(const std::filesystem::path& path) {
    Close();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Log_Error("cannot open", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        auto error = Log_Error("cannot open", path);
        ::close(fd);
        throw error;
    }
    fd_ = fd;
    path_ = path;
    size_ = st.st_size;
}

void Running_Log::Open_Truncate(const std::filesystem::path& path) {
    Close();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Log_Error("cannot open", path);
    fd_ = fd;
    path_ = path;
    size_ = 0;
}

void Running_Log::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void Running_Log::Write_Line(std::string_view line) {
    if (fd_ < 0)
        throw Run_Time_Error(Failure_Kind::File_Error, "the running log is not open");
    std::string bytes(line);
    bytes += "\r\n";
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // a write that takes nothing has set no errno of its own
            auto error = Log_Error("cannot write", path_);
            // Take back a partial line; if even that fails the next open starts clean anyway.
            [[maybe_unused]] int ignored = ::ftruncate(fd_, size_);
            throw error;
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    // The data alone: the file's times need not reach the disk with it, its size does.
    if (sync_ && ::fdatasync(fd_) != 0) {
        auto error = Log_Error("cannot write", path_);
        // A line the disk may not hold is not written: taken back, it is written again with the
        // same minute's next page.
        [[maybe_unused]] int ignored = ::ftruncate(fd_, size_);
        throw error;
    }
    size_ += static_cast<std::int64_t>(bytes.size());
}

} // namespace tazel
