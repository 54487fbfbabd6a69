// The logs of a working directory, read as the monitor goes on writing them: the running log
// and every dated log. Each call reads only what was appended since the last one. The monitor
// must never find a file of its own held: each file is opened, read and closed within the call,
// and nothing here writes, renames or locks.
#pragma once

#include "log_file.h"
#include "log_names.h"
#include "record_line.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tazel {

// Where a line was read: the file's name in the directory and the line's number from 1.
struct Line_Place {
    std::string_view File;
    std::int64_t Line = 0;
    bool Running_Log = false;
};

struct Skipped_Line {
    std::string File;
    std::int64_t Line = 0; // from 1
    std::string Why;
};

// A log passed over: what it is instead of a regular file.
struct Skipped_File {
    std::string Name;
    std::string Kind; // "a FIFO", "a symbolic link", ...
};

// What the reader hands on, line by line.
class Log_Sink {
public:
    virtual ~Log_Sink() = default;
    virtual void Take_Record(const Record& record, const Line_Place& place) = 0;
    virtual void Skip_Line(std::string_view line, std::string_view why,
                           const Line_Place& place) = 0;
};

class Log_Directory {
public:
    explicit Log_Directory(std::filesystem::path dir) : dir_(std::move(dir)) {}

    const std::filesystem::path& Dir() const { return dir_; }

    // Reads from now on only the running log and the newest `dated_logs` dated logs, by their
    // names: a first look at a directory of years, whose whole reading takes seconds.
    void Read_Only_Newest(size_t dated_logs) { newest_only_ = dated_logs; }
    // Where the one line naming a log that is not a regular file goes; none: nowhere.
    void Notes_To(std::ostream* notes) { notes_ = notes; }
    // The logs passed over as not regular files, each once for as long as it stays so.
    const std::vector<Skipped_File>& Skipped_Files() const { return skipped_files_; }
    // Whether a listing left older dated logs unread.
    bool Left_Logs_Unread() const { return left_unread_; }

    // Reads every log's new lines, dated logs in the order of their names (which is the order
    // of their days), then the running log, each from where the last call left it. A last line
    // without its line end is left for the next call, and so is a last CR, which may be the
    // first half of a CR LF; a line past Longest_Line is skipped, read once to its end and
    // never held. Only regular files are read: a link, a FIFO or a device among the logs is
    // skipped with one line to the notes, once. A file replaced
    // or shortened since (the running log at each change of day) is read again from its start.
    // Returns the bytes read. Throws std::system_error when the directory cannot be listed; a
    // log that cannot be read (removed between the listing and the read) waits for the next
    // call.
    std::int64_t Refresh(Log_Sink& sink);

    // The same in two steps, for reading several logs side by side: the logs that changed, in
    // the order of reading, and the reading of one of them. Read may run on several threads at
    // once for different logs of one Pending list, each with a buffer of its own.
    struct Pending_Log {
        std::string Name;
        bool Running_Log = false;
        std::int64_t Size = 0; // as listed
    };
    std::vector<Pending_Log> Pending();
    std::int64_t Read(const Pending_Log& log, Log_Sink& sink, std::string& buffer);

private:
    struct File_State {
        dev_t Device = 0;
        ino_t Inode = 0;
        std::int64_t Offset = 0;   // bytes of whole lines taken
        std::int64_t Lines = 0;    // lines taken
        bool In_Long_Line = false; // within a line past the longest, skipped to its end
        // The file's first bytes when it was first read: the running log started afresh keeps
        // its inode but not its first line.
        std::string Head;
    };

    void Note_Not_Regular(const std::string& name, std::string_view kind);
    void Forget_Noted(const std::string& name);

    std::filesystem::path dir_;
    std::unique_ptr<Directory_Handle> directory_;
    std::set<std::string> not_regular_;
    std::vector<Skipped_File> skipped_files_;
    std::ostream* notes_ = &std::cerr;
    std::optional<size_t> newest_only_;
    bool left_unread_ = false;
    std::map<std::string, File_State> files_;
    std::string buffer_;
};

} // namespace tazel
