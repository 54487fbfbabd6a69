#include "log_directory.h"

#include "log_file.h"
#include "record_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tazel {

namespace {

constexpr size_t Head_Size = 64;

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
    // Opened after the listing, which says best why a directory cannot be read.
    directory_ = std::make_unique<Directory_Handle>(dir_.string());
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
        // Looked at without opening, and without following a link: most logs have not changed
        // since the last call.
        struct stat st {};
        if (::fstatat(directory_->Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (const auto kind = Not_Regular_Kind(st.st_mode)) {
            Note_Not_Regular(name, *kind);
            continue;
        }
        Forget_Noted(name);
        const auto known = files_.find(name);
        if (known != files_.end() && known->second.Device == st.st_dev &&
            known->second.Inode == st.st_ino && known->second.Offset == st.st_size)
            continue;
        Pending_Log log{std::move(name), false, static_cast<std::int64_t>(st.st_size)};
        if (log.Name == Running_Log_Name) {
            log.Running_Log = true;
            running.emplace(std::move(log));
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
    std::vector<std::string> gone;
    for (const auto& name : not_regular_)
        if (!std::binary_search(listed.begin(), listed.end(), name))
            gone.push_back(name);
    for (const auto& name : gone)
        Forget_Noted(name);
    for (const auto& log : dated)
        files_.try_emplace(log.Name);
    return dated;
}

namespace {

// The logs named as not regular files, by path, for the whole program: the web view and the
// window read a directory twice over at first (the newest logs, then the whole), and the user
// needs to be told once.
std::mutex Noted_Lock;
std::set<std::string> Noted;

} // namespace

void Log_Directory::Forget_Noted(const std::string& name) {
    if (not_regular_.erase(name) == 0)
        return;
    std::lock_guard lock(Noted_Lock);
    Noted.erase((dir_ / name).string());
}

void Log_Directory::Note_Not_Regular(const std::string& name, std::string_view kind) {
    // Once for as long as it stays so, not at every refresh.
    if (!not_regular_.insert(name).second)
        return;
    skipped_files_.push_back({name, std::string(kind)});
    {
        std::lock_guard lock(Noted_Lock);
        if (!Noted.insert((dir_ / name).string()).second)
            return;
    }
    if (notes_)
        *notes_ << "Tazel_Morvish_History: skipped '" << name << "' in '" << dir_.string()
                << "': " << kind << ", not a regular file\n";
}

namespace {

// Hands the lines of one log to the sink as records or skipped lines.
class Record_Lines : public Line_Visitor {
public:
    Record_Lines(Log_Sink& sink, std::string_view name, bool running_log)
        : sink_(sink), place_{name, 0, running_log} {}
    void Take(std::string_view line, std::int64_t number, std::int64_t) override {
        place_.Line = number;
        std::string_view why;
        const Line_Kind kind = Read_Log_Line(line, record_, &why);
        if (kind == Line_Kind::Record)
            sink_.Take_Record(record_, place_);
        else if (kind == Line_Kind::Not_A_Record)
            sink_.Skip_Line(line, why, place_);
    }
    void Too_Long(std::int64_t number, std::int64_t) override {
        place_.Line = number;
        sink_.Skip_Line({}, Line_Too_Long_Why, place_);
    }

private:
    Log_Sink& sink_;
    Line_Place place_;
    Record record_;
};

} // namespace

std::int64_t Log_Directory::Read(const Pending_Log& log, Log_Sink& sink, std::string& buffer) {
    const std::string& name = log.Name;
    if (!directory_)
        return 0;
    Log_File file(*directory_, name);
    if (!file.Is_Open())
        return 0;
    const struct stat& st = file.Stat();

    auto& state = files_.at(name);
    const bool same_file = state.Device == st.st_dev && state.Inode == st.st_ino;
    if (same_file && st.st_size == state.Offset)
        return 0;
    if (!same_file || st.st_size < state.Offset || !Head_Unchanged(file.Fd(), state.Head)) {
        state = File_State{};
        state.Device = st.st_dev;
        state.Inode = st.st_ino;
    }
    if (state.Offset == 0) {
        char head[Head_Size];
        const ssize_t n = ::pread(file.Fd(), head, Head_Size, 0);
        state.Head.assign(head, n > 0 ? static_cast<size_t>(n) : 0);
    }
    Line_Scan scan{state.Offset, state.Lines, state.In_Long_Line};
    Record_Lines lines(sink, name, log.Running_Log);
    const std::int64_t bytes = Scan_Lines(file.Fd(), scan, std::nullopt, buffer, lines);
    state.Offset = scan.Offset;
    state.Lines = scan.Lines;
    state.In_Long_Line = scan.In_Long_Line;
    return bytes;
}

} // namespace tazel
