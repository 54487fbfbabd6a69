// One monitor per working directory. Two would lose records without a word: the second one's
// restart merge replaces the running log, and the first goes on writing into a file that no
// longer has a name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tazel {

class Work_Dir_Lock {
public:
    // Takes the lock on the directory's lock file for as long as the object lives; the kernel
    // lets go of it when the process ends, however it ends. Returns nothing and says why in
    // `why` when another process holds it or the lock file cannot be opened.
    static std::optional<Work_Dir_Lock> Take(const std::filesystem::path& work_dir,
                                             std::string& why);

    Work_Dir_Lock(Work_Dir_Lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Work_Dir_Lock& operator=(Work_Dir_Lock&&) = delete;
    Work_Dir_Lock(const Work_Dir_Lock&) = delete;
    Work_Dir_Lock& operator=(const Work_Dir_Lock&) = delete;
    ~Work_Dir_Lock();

private:
    explicit Work_Dir_Lock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace tazel
