/*
 * Turns readings whose frequency lies outside the band into text entries, appended to the
 * chronological list and inserted into the byte-sorted one, and writes those lists to files whole.
 * Check_Excursion adds an entry and marks the lists changed; once the chronological list passes
 * 110 it sets Save_Excursions. When that flag is set, Trim_Excursion_Lists moves all but the
 * newest 100 into a snapshot file. Write_Excursion_File, run at each rollover, saves the whole
 * list under the old day's name unless nothing changed since the last save.
 */
#include "excursions.h"

#include "numbers.h"
#include "run_time_error.h"
#include "text_lines.h"

#include <system_error>

namespace tazel {

namespace {

void Write_Lines_Whole(Monitor& m, const std::string& name, const std::vector<std::string>& lines) {
    try {
        // The file counter rises only after the replacement succeeds.
        Replace_File(Work_File(m.Work_Dir, name), Join_Lines(lines), m.Log.Sync());
    } catch (const std::system_error& e) {
        throw As_File_Error(e);
    }
    ++m.Written.Excursion_Files;
}

} // namespace

std::string Excursion_Entry(const Page_Reading& r) {
    // A frequency of 0 comes out as "00.000".
    return Format_Pattern(static_cast<double>(r.FREQ), "00.000") + "," + Plain(r.IYEAR) + "," +
           Format_Pattern(r.IDOY, "000") + "," + r.Month_Name + "_" + Format_Pattern(r.IDOM, "00") +
           "," + r.Time_Stamp;
}

void Check_Excursion(Monitor& m) {
    auto& r = m.Reading;
    if (!Outside_Band(r.FREQ))
        return;
    std::string entry = Excursion_Entry(r);
    m.Form.Freq_Listbox.Add_Item(entry);
    m.Form.Freq_Sorted_Listbox.Add_Item(std::move(entry));
    m.State.Freq_List_Changed = true;
    // The 111th entry makes the count 111 > 110, so Save_Excursions asks for a cut-back. A reading
    // inside the band returns above and leaves the flag as it was.
    r.Save_Excursions =
        Checked16(static_cast<long long>(m.Form.Freq_Listbox.Items.size())) > Excursion_List_Limit;
}

void Write_Excursion_File(Monitor& m) {
    auto& s = m.State;
    const auto& items = m.Form.Freq_Listbox.Items;
    const std::int16_t count = Checked16(static_cast<long long>(items.size()));
    // The count alone can come back to its saved value after a cut-back and new entries.
    if (count == s.Freq_Count_Saved && !s.Freq_List_Changed)
        return;
    Write_Lines_Whole(m,
                      std::string(Excursion_Day_File_Prefix) + Plain(s.IYEAR_old) + "_" +
                          Format_Pattern(s.IDOY_old, "000") + ".txt",
                      items);
    // Both fields stay as they were if the write throws, so the next rollover tries again.
    s.Freq_Count_Saved = count;
    s.Freq_List_Changed = false;
}

void Trim_Excursion_Lists(Monitor& m) {
    auto& r = m.Reading;
    if (!r.Save_Excursions)
        return;
    auto& chronological = m.Form.Freq_Listbox.Items;
    const size_t n = chronological.size();
    if (n <= static_cast<size_t>(Excursion_List_Kept))
        return;
    // The oldest entries go to the snapshot file; the newest stay on screen, so every entry is
    // either in a list or in a file.
    const std::vector<std::string> oldest(chronological.begin(),
                                          chronological.end() - Excursion_List_Kept);
    // With 111 items, entries 0 to 10 go to a file named for the reading's own hour and minute,
    // e.g. FREQ_SAVE_2013_004_11_51.txt; if that write throws, both lists stay whole.
    Write_Lines_Whole(m,
                      std::string(Excursion_Snapshot_Prefix) + Plain(r.IYEAR) + "_" +
                          Format_Pattern(r.IDOY, "000") + "_" + Format_Pattern(r.IHOUR, "00") +
                          "_" + Format_Pattern(r.IMIN, "00") + ".txt",
                      oldest);
    // The entries are erased only after the snapshot is on disk.
    chronological.erase(chronological.begin(), chronological.end() - Excursion_List_Kept);
    m.Form.Freq_Listbox.List_Index = -1;
    // Remove_Item takes out one equal item per call, so an entry repeated in the sorted list is
    // removed as often as it was cut.
    for (const auto& entry : oldest)
        m.Form.Freq_Sorted_Listbox.Remove_Item(entry);
    // Setting this makes the day file be rewritten even if the count matches its last saved value.
    m.State.Freq_List_Changed = true;
}

} // namespace tazel
