#include "update_cycle.h"

#include "exchange_files.h"
#include "merge_leftovers.h"
#include "minute_record.h"
#include "numbers.h"
#include "page_scan.h"
#include "run_time_error.h"
#include "shown_readings.h"
#include "text_lines.h"

#include <cerrno>
#include <optional>
#include <system_error>

namespace tazel {

namespace {

// The restart merge keeps every old line: the running log is only ever replaced whole by the
// merged content, so a kill at any instant leaves either the old log or the merged one.
void Restart_Merge(Monitor& m) {
    const auto log_path = m.Work_Dir / Running_Log_Name;
    std::vector<std::string> lines;
    try {
        Read_Lines(log_path, lines);
    } catch (const std::system_error& e) {
        // Only a log that is not there is merged as empty; one that exists but cannot be read
        // would be replaced by "RESTART" alone, losing its lines.
        if (e.code() != std::errc::no_such_file_or_directory)
            throw As_File_Error(e);
        lines.clear();
    }
    lines.emplace_back("RESTART");
    // A merge killed part way leaves a temporary copy of what it was writing; found now, against
    // the lines about to be written, and removed only once they are safely in the log.
    const Leftovers leftovers = Find_Merge_Leftovers(m.Work_Dir, lines);
    const std::string merged = Join_Lines(lines);
    try {
        Replace_File(m.Work_Dir / Merge_File_Name, merged);
        Replace_File(log_path, merged, m.Log.Sync());
    } catch (const std::system_error& e) {
        throw As_File_Error(e);
    }
    Remove_Leftovers(leftovers);
    m.Log.Open_Append(log_path);
}

// The count is the status box's text, which the user may have edited: plain digits, blanks
// around and a sign are read; anything else cannot be counted and stops the program.
std::int32_t Read_Failed_Count(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    std::string_view digits;
    if (begin != std::string::npos)
        digits = std::string_view(text).substr(begin, end - begin + 1);
    std::string_view unsigned_part = digits;
    if (!unsigned_part.empty() && (unsigned_part[0] == '+' || unsigned_part[0] == '-'))
        unsigned_part.remove_prefix(1);
    if (unsigned_part.empty() || unsigned_part.find_first_not_of("0123456789") != std::string::npos)
        throw Run_Time_Error(Failure_Kind::Type_Mismatch,
                             "the failed-update count '" + text + "' is not a whole number");
    return To_Integer32(digits);
}

void Count_Failed_Update(Monitor& m, const std::string& reason, Failure_Class failure) {
    m.Form.SUCCESS_Textbox.Back_Colour = Red;
    m.Outcome.Processed = false;
    m.Outcome.Reason = reason;
    m.Outcome.Failure = failure;
    // Kept first: when the count itself cannot be counted, the stop message follows this reason.
    m.Form.Failure_Reason = reason;
    std::int32_t count = Read_Failed_Count(m.Form.SUCCESS_Textbox.Text);
    m.Form.SUCCESS_Textbox.Text = Plain(Add32(count, 1));
}

// What the fetcher started at the last tick said about its fetch; empty when nothing is known.
std::string Fetch_Report(const Monitor& m) {
    return m.Last_Fetch_Report ? m.Last_Fetch_Report() : std::string();
}

// Why a web file of fewer than 4 lines is no page. The erased state is by far the most common:
// the fetcher started at the last tick wrote no page, and its own words say why.
std::string Too_Few_Lines(const Monitor& m, const std::vector<std::string>& lines) {
    const std::string fetch = Fetch_Report(m);
    if (lines.size() == 1 && lines.front() == Erased_Marker)
        return fetch.empty()
                   ? "the last fetch brought no page: the web file holds \"ERASED\""
                   : "the last fetch brought no page (the web file holds \"ERASED\"): " + fetch;
    const std::string count = Plain(static_cast<long long>(lines.size()));
    return "the web file holds " + count + (lines.size() == 1 ? " line" : " lines") +
           ", fewer than 4" + (fetch.empty() ? "" : " (the last fetch: " + fetch + ")");
}

struct Page_Failure {
    std::string Reason;
    Failure_Class Class;
};

// The processing proper; returns why the update failed, or nothing when it was processed.
std::optional<Page_Failure> Process_Page(Monitor& m) {
    auto& form = m.Form;
    if (form.View_Option == 0)
        form.Window_Width = Narrow_Width;
    form.SUCCESS_Textbox.Back_Colour = Green;
    const auto count = form.Tazel_Wind_File_Listbox.Items.size();
    form.Listbox_ListCount_Textbox.Text = Plain(static_cast<long long>(count));
    if (count < 4) {
        const auto& lines = form.Tazel_Wind_File_Listbox.Items;
        // The erased marker alone means the fetcher got no page; a few other lines are a page
        // cut short.
        const bool erased = lines.size() == 1 && lines.front() == Erased_Marker;
        return Page_Failure{Too_Few_Lines(m, lines),
                            erased ? Failure_Class::Fetch_Failed : Failure_Class::Page_Unreadable};
    }
    Scan_Page(m);
    if (!m.Reading.Timestamp_Seen) {
        // An error page from the server is the usual page without a timestamp.
        const std::string fetch = Fetch_Report(m);
        return Page_Failure{
            "no line holds \"Last Updated\"" +
                (fetch.empty() ? std::string() : " (the last fetch: " + fetch + ")"),
            Failure_Class::Labels_Missing};
    }
    Minute_Step(m);
    return std::nullopt;
}

} // namespace

void Process_Web_File(Monitor& m) {
    m.Reading = Page_Reading{};
    std::optional<Page_Failure> failure;
    try {
        failure = Process_Page(m);
    } catch (const Run_Time_Error& e) {
        // A reading that does not fit is the page's doing; a file the record cannot be written
        // to is not.
        failure = Page_Failure{e.what(), e.Kind() == Failure_Kind::File_Error
                                             ? Failure_Class::Other
                                             : Failure_Class::Page_Unreadable};
    }
    if (m.Reading.Timestamp_Seen)
        m.Outcome.Page_Time = Page_Time_Text(m.Reading);
    if (failure) {
        Count_Failed_Update(m, failure->Reason, failure->Class);
    } else {
        m.Form.Failure_Reason.clear();
        m.Outcome.Processed = true;
        m.Outcome.Reason.clear();
    }
}

void Read_Web_File(Monitor& m) {
    std::string load_failure;
    // No web file at all: no page came yet; one that is there but cannot be read is a page
    // the monitor cannot read.
    Failure_Class load_class = Failure_Class::Page_Unreadable;
    try {
        // The read replaces the lines, as a clearing of the list and the loading would.
        m.Form.Tazel_Wind_File_Listbox.List_Index = -1;
        m.Exchange->Read_Web_Lines(m.Form.Tazel_Wind_File_Listbox.Items);
        Process_Web_File(m);
        return;
    } catch (const std::system_error& e) {
        load_failure = As_File_Error(e).what();
        if (e.code() == std::errc::no_such_file_or_directory) {
            load_failure += " (no fetch has finished in this directory yet)";
            load_class = Failure_Class::No_Page;
        }
    } catch (const Run_Time_Error& e) {
        load_failure = e.what();
    }
    // Recovery: whatever was loaded is processed (again), and the load failure counted too.
    Process_Web_File(m);
    Count_Failed_Update(m, load_failure, load_class);
}

namespace {

// What the outcome tells besides the update's own result: read from the monitor as the tick
// leaves it, whether it ran to its end or stopped.
void Close_Outcome(Monitor& m, std::int16_t logging_day_before) {
    m.Outcome.Day_Changed = m.State.IDOM_old != logging_day_before;
    m.Outcome.Failed_Updates = Count_Shown(m.Form.SUCCESS_Textbox.Text);
    m.Outcome.Shown = m.Shown;
    m.Outcome.Reading = m.Reading;
}

void Run_Tick(Monitor& m) {
    m.Form.SUCCESS_Textbox.Back_Colour = Red;
    try {
        m.Exchange->Write_Url(m.Form.Morvish_URL_Textbox.Text);
    } catch (const std::system_error& e) {
        throw As_File_Error(e);
    }
    if (m.Restart_Done == 0)
        Restart_Merge(m);
    m.Restart_Done = 1;
    m.Form.SUCCESS_Textbox.Back_Colour = Window_Background;
    Read_Web_File(m);
    try {
        m.Exchange->Erase_Web();
    } catch (const std::system_error& e) {
        throw As_File_Error(e);
    }
    m.Start_Fetcher();
}

} // namespace

Tick_Outcome Timer1_Timer(Monitor& m) {
    m.Outcome = Tick_Outcome{};
    m.Outcome.Tick = ++m.Ticks;
    const std::int16_t logging_day = m.State.IDOM_old;
    try {
        Run_Tick(m);
    } catch (...) {
        Close_Outcome(m, logging_day);
        throw;
    }
    Close_Outcome(m, logging_day);
    return m.Outcome;
}

} // namespace tazel
