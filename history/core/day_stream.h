// The logs of a directory read once, day by day, for a one-shot export: each day's records are
// built whole and final, handed on in the order of days, and dropped. A year costs a year's
// reading and the memory of about a day; nothing is sealed.
//
// The days are exactly the ones a History reading the same logs holds: the same records, each
// minute once (the first copy read stays, reading the dated logs by name and then the running
// log), in the same order (by minute, then zone text), and the same lines skipped. A first
// cheap look notes which page days each log's lines name; a day is then read from the logs
// that name it, and only from the lines that do.
#pragma once

#include "day_records.h"
#include "log_directory.h"
#include "log_file.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tazel {

// A line skipped: its log's place in the order of reading, its number and why.
struct Day_Stream_Skipped_At {
    std::uint32_t Log = 0;
    std::int64_t Line = 0;
    std::string Why;
};

class Day_Stream {
public:
    // Lists the logs and takes the first look. Throws std::system_error when the directory
    // cannot be listed.
    explicit Day_Stream(std::filesystem::path dir);

    // Hands each day with records from `from` to `to` (open ends: every day), oldest first, to
    // `visit`, which returns false to stop there. The day is valid during the call.
    void For_Each_Day(std::optional<Day_Key> from, std::optional<Day_Key> to,
                      const std::function<bool(const Day_Records&)>& visit);
    // One day alone, empty when no log holds a record of it.
    Day_Records Read_Day(Day_Key day);

    const Zone_Table& Zones() const { return zones_; }
    // Lines skipped in the days visited so far and in the first look (lines that name no day),
    // counted and the first of them kept, in the order of reading.
    std::int64_t Lines_Skipped() const { return lines_skipped_; }
    std::vector<Skipped_Line> Skipped_Lines() const;
    std::int64_t Duplicates() const { return duplicates_; }
    const std::vector<Skipped_File>& Skipped_Files() const { return logs_.Skipped_Files(); }
    // Where the one line naming a log that is not a regular file goes.
    void Notes_To(std::ostream* notes) { logs_.Notes_To(notes); }

private:
    struct Log {
        std::string Name;
        bool Running_Log = false;
        dev_t Device = 0;
        ino_t Inode = 0;
    };
    // The lines of one log that name one day: from the first of them to the end of the last.
    struct Span {
        std::uint32_t Log = 0;  // index in log_files_, the order of reading
        std::int64_t Start = 0; // offset of the first line
        std::int64_t End = 0;   // just past the last line's CR
        std::int64_t Line = 0;  // the first line's number, from 1
    };
    struct Index_Part;
    class Day_Builder;
    void Take_First_Look();
    void Take_Counts(Day_Builder& builder);

    Log_Directory logs_;
    std::unique_ptr<Directory_Handle> directory_;
    std::vector<Log> log_files_;
    // Every day some line names, in order, with its spans in the order of reading.
    std::vector<std::pair<Day_Key, std::vector<Span>>> days_;
    // Every zone text is noted in the first look, in the order of reading: building days only
    // finds them, on any thread.
    Zone_Table zones_;
    std::int64_t lines_skipped_ = 0;
    std::int64_t duplicates_ = 0;
    using Skipped_At = Day_Stream_Skipped_At;
    std::vector<Skipped_At> skipped_;
    std::string buffer_;
};

// The page day a line names in its date fields, read as cheaply as can be: every record line
// names its own day so, and a line that names none is not a record.
std::optional<Day_Key> Day_Named(std::string_view line);

} // namespace tazel
