// What the monitor wrote in one working directory, read back and kept up to date: the records
// by day, the excursion events across them and each day's summary. Each Refresh reads only
// what the logs gained since the last.
#pragma once

#include "day_summary.h"
#include "event_list.h"
#include "excursion_events.h"
#include "log_directory.h"
#include "record_store.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tazel {

struct Refresh_Result {
    std::int64_t Bytes_Read = 0;
    std::int64_t Records_Added = 0;
    std::int64_t Duplicates = 0; // minutes already held, from another log or a restart
    std::int64_t Lines_Skipped = 0;
    std::vector<Day_Key> Days_Changed; // in order, each once
};

class History : private Log_Sink {
public:
    explicit History(std::filesystem::path dir)
        : logs_(std::move(dir)), store_(Summarise_Records) {}

    const std::filesystem::path& Dir() const { return logs_.Dir(); }

    // A first look: only the running log and the newest `dated_logs` dated logs are read. Ten
    // years take seconds to read; the day being recorded, a few milliseconds.
    void Read_Only_Newest(size_t dated_logs) { logs_.Read_Only_Newest(dated_logs); }
    // The days a first look holds whole: every day, unless older logs were left unread, when
    // its oldest day may lack records that only those hold.
    std::vector<Day_Key> Whole_Days() const;

    // Throws std::system_error when the directory cannot be listed.
    Refresh_Result Refresh();

    const Record_Store& Store() const { return store_; }
    // Every day with records, oldest first.
    std::vector<Day_Key> Days() const;
    // The page day of the last record read from the running log: the day the monitor is
    // recording now, or last recorded.
    std::optional<Day_Key> Running_Day() const { return running_day_; }

    // Every event in time order. The last may still be open: its end is known only when the
    // next record comes.
    const Event_List& Events() const { return events_; }
    bool Last_Event_Open() const { return tracker_.Open().has_value(); }
    Event_Range Events_On(Day_Key day) const;

    // A day without records has an empty summary.
    Day_Summary Summary(Day_Key day) const;
    // One row per day with records, from `from` to `to` inclusive.
    std::vector<Day_Summary> Summaries(Day_Key from, Day_Key to) const;

    // The logs passed over as not regular files (a link, a FIFO, a device), each once.
    const std::vector<Skipped_File>& Skipped_Files() const { return logs_.Skipped_Files(); }
    // Where the one line naming such a log goes (standard error unless told; none: nowhere).
    void Notes_To(std::ostream* notes) { logs_.Notes_To(notes); }

    std::int64_t Lines_Skipped() const { return lines_skipped_; }
    // The first skipped lines, for telling the user where; the count goes on past them.
    const std::vector<Skipped_Line>& Skipped_Lines() const { return skipped_; }
    static constexpr size_t Skipped_Lines_Kept = 1000;

private:
    void Take_Record(const Record& record, const Line_Place& place) override;
    void Skip_Line(std::string_view line, std::string_view why, const Line_Place& place) override;
    void Feed_Tracker(const Record_Time& time, std::int64_t minute, float frequency,
                      std::string_view frequency_text);
    void Recompute_Events();
    void Copy_Open_Event();
    void Keep_Skipped(Skipped_Line line);
    struct Part;
    void Join_Part(Part& part, Refresh_Result& result);
    void Join_Events(Part& part);
    Day_Summary Summary(Day_Key day, const Held_Day& held) const;

    Log_Directory logs_;
    Record_Store store_;
    Excursion_Tracker tracker_;
    Event_List events_;
    // Records came that belong before ones the tracker has taken: the events are worked out
    // again from the start at the end of the refresh.
    bool events_stale_ = false;
    std::optional<std::int64_t> last_fed_minute_;
    std::optional<Day_Key> running_day_;
    std::int64_t lines_skipped_ = 0;
    std::vector<Skipped_Line> skipped_;
    // The counts of the refresh under way: a member rather than a pointer to Refresh's own, so a
    // line handed to the sink at any time is counted somewhere valid.
    Refresh_Result refreshing_;
    std::string buffer_;
};

} // namespace tazel
