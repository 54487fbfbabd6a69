#include "day_rollover.h"

#include "daily_extremes.h"
#include "excursions.h"
#include "numbers.h"
#include "run_time_error.h"
#include "text_lines.h"

#include <system_error>

namespace tazel {

namespace {

void Roll_Over(Monitor& m) {
    auto& s = m.State;
    const std::string name = Dated_Log_Name(s);
    const auto dated_path = Work_File(m.Work_Dir, name);
    const auto log_path = m.Work_Dir / Running_Log_Name;

    // A retry after a failure further down finds the running log already restarted; copying
    // it again would replace the old day's whole log with the new day's begin line.
    if (s.Dated_Log_Written != name) {
        m.Log.Close();
        std::vector<std::string> lines;
        try {
            Read_Lines(log_path, lines);
            // Whole or not at all, so a crash mid-copy never leaves a partial day; synced as the
            // records are.
            Replace_File(dated_path, Join_Lines(lines), m.Log.Sync());
            ++m.Written.Dated_Logs;
        } catch (const std::system_error& e) {
            // The old day goes on in the running log until the copy succeeds: a page of that
            // day coming back in the meantime must still be recorded.
            try {
                m.Log.Open_Append(log_path);
            } catch (const Run_Time_Error&) {
            }
            throw As_File_Error(e);
        }
        s.Dated_Log_Written = name;
    }
    m.Log.Open_Truncate(log_path);
    m.Log.Write_Line("Begin " + Plain(m.Reading.IYEAR) + "," + Plain(m.Reading.IDOY));
    m.Form.Windconds_Save_Listbox.Clear();
    Write_Excursion_File(m);
}

// The page went back to the old day after a rollover that failed once the running log had been
// restarted: the old day goes on, so its lines move back from the dated log into the running
// log. Left as they were, the next rollover would skip the copy and drop the records written in
// between. Every step can be repeated, so a failure here is retried at the next reading.
void Resume_Old_Day(Monitor& m) {
    auto& s = m.State;
    const auto dated_path = Work_File(m.Work_Dir, s.Dated_Log_Written);
    const auto log_path = m.Work_Dir / Running_Log_Name;
    std::vector<std::string> lines;
    try {
        Read_Lines(dated_path, lines);
        m.Log.Close();
        Replace_File(log_path, Join_Lines(lines), m.Log.Sync());
        m.Log.Open_Append(log_path);
        std::filesystem::remove(dated_path);
    } catch (const std::system_error& e) {
        throw As_File_Error(e);
    }
    s.Dated_Log_Written.clear();
}

} // namespace

std::string Dated_Log_Name(const Monitor_State& s) {
    return Dated_Log_Name(s.IYEAR_old, s.IDOY_old, s.Month_Old, s.IDOM_old, s.Max_Wind_Tag,
                          s.Min_Freq_Tag);
}

void Day_Change_Step(Monitor& m) {
    auto& s = m.State;
    const auto& r = m.Reading;
    if (r.IDOM == s.IDOM_old && !s.Dated_Log_Written.empty())
        Resume_Old_Day(m);
    if (r.IDOM != s.IDOM_old) {
        if (s.IDOM_old > 0)
            Roll_Over(m);
        s.IDOM_old = r.IDOM;
        s.Month_Old = r.Month_Name;
        s.Dated_Log_Written.clear();
        Reset_Daily_Extremes(m);
    }
    s.IDOY_old = r.IDOY;
    s.IYEAR_old = r.IYEAR;
}

} // namespace tazel
