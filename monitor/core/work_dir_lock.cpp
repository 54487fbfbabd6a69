#include "work_dir_lock.h"

#include "work_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tazel {

std::optional<Work_Dir_Lock> Work_Dir_Lock::Take(const std::filesystem::path& work_dir,
                                                 std::string& why) {
    const auto path = work_dir / Lock_File_Name;
    // Close-on-exec: a fetcher started by the monitor must not carry the lock on after the
    // monitor has stopped.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        why = "cannot open the lock file '" + path.string() + "': " + std::strerror(errno);
        return std::nullopt;
    }
    // flock, not fcntl: its lock belongs to the open file, so nothing else this process opens
    // and closes on the same file can drop it.
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        why = error == EWOULDBLOCK ? "another monitor is already running in '" + work_dir.string() +
                                         "'; only one may write its files"
                                   : "cannot lock '" + path.string() + "': " + std::strerror(error);
        return std::nullopt;
    }
    return Work_Dir_Lock(fd);
}

Work_Dir_Lock::~Work_Dir_Lock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tazel
