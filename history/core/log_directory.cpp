#include "log_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tazel {

namespace {

constexpr size_t Head_Size = 64;

// Owns one descriptor for the length of one read, so no path leaves a file of the monitor's
// open.
class Read_Only_File {
public:
    explicit Read_Only_File(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {}
    Read_Only_File(const Read_Only_File&) = delete;
    Read_Only_File& operator=(const Read_Only_File&) = delete;
    ~Read_Only_File() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Is_Open() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Reads from `offset` to the end as it is now into `bytes` and returns how many were read;
// nothing on an error. The buffer keeps its size from file to file.
std::optional<size_t> Read_To_End(int fd, std::int64_t offset, std::int64_t size_hint,
                                  std::string& bytes) {
    const size_t expected = size_hint > offset ? static_cast<size_t>(size_hint - offset) : 0;
    // One byte more than the size seen, so that a file still growing is read on to its end.
    if (bytes.size() < expected + 1)
        bytes.resize(expected + 1);
    size_t have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::pread(fd, bytes.data() + have, bytes.size() - have,
                                  static_cast<off_t>(offset) + static_cast<off_t>(have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    return have;
}

bool Head_Unchanged(int fd, const std::string& head) {
    char bytes[Head_Size];
    size_t have = 0;
    while (have < head.size()) {
        const ssize_t n = ::pread(fd, bytes + have, head.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        have += static_cast<size_t>(n);
    }
    return std::memcmp(bytes, head.data(), head.size()) == 0;
}

// Splits at CR LF or a lone CR, handing each line on without its line end; a lone LF stays
// inside its line. Returns the bytes of the whole lines: what follows the last line end stays,
// and so does a CR at the very end, whose LF may still be on its way.
template <typename Take> size_t Take_Whole_Lines(std::string_view bytes, Take&& take) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* start = begin;
    for (;;) {
        const char* cr =
            static_cast<const char*>(std::memchr(start, '\r', static_cast<size_t>(end - start)));
        if (!cr || cr + 1 == end)
            break;
        take(std::string_view(start, static_cast<size_t>(cr - start)));
        start = cr[1] == '\n' ? cr + 2 : cr + 1;
    }
    return static_cast<size_t>(start - begin);
}

bool Is_Log_Name(const std::string& name) {
    return name == Running_Log_Name || name.starts_with(Dated_Log_Prefix);
}

} // namespace

std::int64_t Log_Directory::Refresh(Log_Sink& sink) {
    std::int64_t bytes = 0;
    for (const auto& log : Pending())
        bytes += Read(log, sink, buffer_);
    return bytes;
}

std::vector<Log_Directory::Pending_Log> Log_Directory::Pending() {
    std::vector<Pending_Log> dated;
    std::optional<Pending_Log> running;
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        std::string name = entry.path().filename().string();
        if (!Is_Log_Name(name))
            continue;
        listed.push_back(name);
    }
    if (newest_only_) {
        // The running log sorts after every dated log, and dated logs in the order of days.
        std::sort(listed.begin(), listed.end());
        const bool running_listed = !listed.empty() && listed.back() == Running_Log_Name;
        const size_t dated_count = listed.size() - (running_listed ? 1 : 0);
        left_unread_ = dated_count > *newest_only_;
        if (left_unread_)
            listed.erase(listed.begin(),
                         listed.begin() + static_cast<std::ptrdiff_t>(dated_count - *newest_only_));
    }
    for (const auto& listed_name : listed) {
        std::string name = listed_name;
        const auto entry_path = dir_ / name;
        // Looked at without opening: most logs have not changed since the last call.
        struct stat st {};
        if (::stat(entry_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const auto known = files_.find(name);
        if (known != files_.end() && known->second.Device == st.st_dev &&
            known->second.Inode == st.st_ino && known->second.Offset == st.st_size)
            continue;
        Pending_Log log{std::move(name), false, static_cast<std::int64_t>(st.st_size)};
        if (log.Name == Running_Log_Name) {
            log.Running_Log = true;
            running = std::move(log);
        } else {
            dated.push_back(std::move(log));
        }
    }
    std::sort(dated.begin(), dated.end(),
              [](const Pending_Log& a, const Pending_Log& b) { return a.Name < b.Name; });
    if (running)
        dated.push_back(std::move(*running));
    // A log no longer there is forgotten: one of the same name later is another file. The
    // ones to read get their place now, so that reading them side by side changes no map.
    std::sort(listed.begin(), listed.end());
    std::erase_if(files_, [&](const auto& file) {
        return !std::binary_search(listed.begin(), listed.end(), file.first);
    });
    for (const auto& log : dated)
        files_.try_emplace(log.Name);
    return dated;
}

std::int64_t Log_Directory::Read(const Pending_Log& log, Log_Sink& sink, std::string& buffer) {
    const std::string& name = log.Name;
    const bool running_log = log.Running_Log;
    const std::filesystem::path path = dir_ / name;
    Read_Only_File file(path);
    if (!file.Is_Open())
        return 0;
    struct stat st {};
    if (::fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;

    auto& state = files_.at(name);
    const bool same_file = state.Device == st.st_dev && state.Inode == st.st_ino;
    if (same_file && st.st_size == state.Offset)
        return 0;
    if (!same_file || st.st_size < state.Offset || !Head_Unchanged(file.Fd(), state.Head)) {
        state = File_State{};
        state.Device = st.st_dev;
        state.Inode = st.st_ino;
    }
    const auto size = Read_To_End(file.Fd(), state.Offset, st.st_size, buffer);
    if (!size)
        return 0;
    const std::string_view bytes(buffer.data(), *size);
    if (state.Offset == 0)
        state.Head = bytes.substr(0, std::min(bytes.size(), Head_Size));

    Record record;
    Line_Place place{name, state.Lines, running_log};
    const size_t taken = Take_Whole_Lines(bytes, [&](std::string_view line) {
        ++place.Line;
        std::string_view why;
        const Line_Kind kind = Read_Log_Line(line, record, &why);
        if (kind == Line_Kind::Record)
            sink.Take_Record(record, place);
        else if (kind == Line_Kind::Not_A_Record)
            sink.Skip_Line(line, why, place);
    });
    state.Offset += static_cast<std::int64_t>(taken);
    state.Lines = place.Line;
    return static_cast<std::int64_t>(bytes.size());
}

} // namespace tazel
