// A week of pages, one every 30 seconds, through the real update cycle: seven changes of day
// (one of them a change of year) and excursions enough for a cut-back most hours. What must
// hold at the end is what the files are for: every minute recorded exactly once, each day's log
// under its own day's name, and no excursion lost.
#include "cycle_run.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace tazel {
namespace {

using Lines = std::vector<std::string>;

std::string Digits(int value, size_t width) {
    std::string text = std::to_string(value);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

struct Day {
    const char* Month;
    int Month_Number;
    int Dom;
    int Year;
    int Doy;
};

// The week starts on the first day at 12:30 (a minute that is not 0, so the first reading of the
// run is recorded too) and ends on the last day at 12:29:30.
constexpr Day Days[] = {
    {"Dec", 12, 28, 2013, 362}, {"Dec", 12, 29, 2013, 363}, {"Dec", 12, 30, 2013, 364},
    {"Dec", 12, 31, 2013, 365}, {"Jan", 1, 1, 2014, 1},     {"Jan", 1, 2, 2014, 2},
    {"Jan", 1, 3, 2014, 3},     {"Jan", 1, 4, 2014, 4},
};
constexpr int Ticks = 7 * 24 * 120;
constexpr int First_Minute = 12 * 60 + 30; // minutes since the first day's midnight

// What the page shows during one minute of the week; both ticks of a minute read the same.
struct Minute {
    const Day* Date;
    std::string Time; // "HH:MM"
    std::string Freq; // already in the form an excursion entry gives it
    int Wind;
    bool Excursion;

    explicit Minute(int k) // minutes since the first day's midnight
        : Date(&Days[k / 1440]), Time(Digits(k % 1440 / 60, 2) + ":" + Digits(k % 60, 2)) {
        // One minute in four lies outside the band, alternately low and high: 360 a day. The
        // lowest, 59.900, comes every day.
        int millihertz = 59960 + k % 9 * 10;
        Excursion = k % 4 == 0;
        if (Excursion)
            millihertz = k / 4 % 2 == 0 ? 59900 + k / 8 % 11 * 5 : 60050 + k / 8 % 11 * 10;
        Freq = Digits(millihertz / 1000, 2) + "." + Digits(millihertz % 1000, 3);
        Wind = 500 + k * 7 % 997;
    }
    std::string Record_Key() const { // the year to the minute of its record line
        return Digits(Date->Year, 4) + "," + Digits(Date->Doy, 3) + "," +
               Digits(Date->Month_Number, 2) + "," + Digits(Date->Dom, 2) + "," +
               Time.substr(0, 2) + "," + Time.substr(3, 2);
    }
    std::string Entry() const {
        return Freq + "," + std::to_string(Date->Year) + "," + Digits(Date->Doy, 3) + "," +
               Date->Month + "_" + Digits(Date->Dom, 2) + "," + Time;
    }
};

TEST(Week, EveryMinuteAndEveryExcursionEndsUpInExactlyOnePlace) {
    testing::Cycle_Run run;
    std::map<std::string, int> minutes_recorded; // record key -> lines found
    Lines entries;
    std::vector<int> highest_wind(std::size(Days), 0);
    for (int tick = 0; tick < Ticks; ++tick) {
        const int k = First_Minute + tick / 2;
        const Minute minute(k);
        const std::string stamp = std::string(minute.Date->Month) + " " +
                                  Digits(minute.Date->Dom, 2) + " " +
                                  std::to_string(minute.Date->Year) + " " + minute.Time + ":" +
                                  (tick % 2 == 0 ? "00" : "30") + " CST";
        const auto page =
            testing::Page(testing::Stamped(stamp, {.Freq = minute.Freq,
                                                   .Load = std::to_string(40000 + k % 500 * 10),
                                                   .Wind = std::to_string(minute.Wind)}));
        // The first tick runs the whole timer, whose restart merge opens the running log. After
        // it each page goes straight into the loaded-page list, as Read_Web_File leaves it: the
        // web file's round trip is the same three small files every tick, which the update
        // cycle's own tests cover, and on a disk that flushes at every rename it alone would
        // take most of a minute.
        if (tick == 0) {
            Write_Fetched_Web_File(run.m.Work_Dir, "u", page);
            Timer1_Timer(run.m);
        } else {
            run.m.Form.Tazel_Wind_File_Listbox.Items =
                Split_Lines(Fetched_Web_File_Bytes("u", page));
            Process_Web_File(run.m);
        }
        if (tick % 2 == 1)
            continue;
        minutes_recorded[minute.Record_Key()] = 0;
        if (minute.Excursion)
            entries.push_back(minute.Entry());
        auto& highest = highest_wind[static_cast<size_t>(k / 1440)];
        highest = std::max(highest, minute.Wind);
    }
    ASSERT_EQ(run.Failed_Count(), "0") << run.m.Form.Failure_Reason;

    // Each change of day leaves one dated log, named for the day that ended, and beginning with
    // what the running log began with that day.
    Lines expected_logs;
    for (size_t d = 0; d + 1 < std::size(Days); ++d)
        expected_logs.push_back("TAZEL_MORVISH_LOG_" + std::to_string(Days[d].Year) + "_" +
                                Digits(Days[d].Doy, 3) + "_" + Days[d].Month + "_" +
                                Digits(Days[d].Dom, 2) + "_" + Digits(highest_wind[d], 5) +
                                "_5990.txt");
    ASSERT_EQ(run.Files("TAZEL_MORVISH_LOG"), expected_logs);

    std::vector<Lines> logs;
    for (size_t d = 0; d < expected_logs.size(); ++d) {
        logs.push_back(Split_Lines(run.Read(expected_logs[d])));
        const std::string first =
            d == 0 ? "RESTART"
                   : "Begin " + std::to_string(Days[d].Year) + "," + std::to_string(Days[d].Doy);
        EXPECT_EQ(logs.back().at(0), first) << expected_logs[d];
    }
    logs.push_back(Split_Lines(run.Running_Log()));
    for (const auto& log : logs)
        for (const auto& line : log) {
            if (line == "RESTART" || line.starts_with("Begin "))
                continue;
            auto found = minutes_recorded.find(line.substr(0, 20));
            ASSERT_NE(found, minutes_recorded.end()) << "a line for no minute: " << line;
            ++found->second;
        }
    for (const auto& [key, count] : minutes_recorded)
        ASSERT_EQ(count, 1) << key;

    // The cut-backs leave each entry either in a snapshot or still listed, never both.
    std::map<std::string, int> entries_found;
    for (const auto& entry : entries)
        entries_found[entry] = 0;
    const auto& listed = run.m.Form.Freq_Listbox.Items;
    Lines kept(listed.begin(), listed.end());
    const Lines snapshots = run.Files("FREQ_SAVE_");
    EXPECT_GT(snapshots.size(), 7u * 10) << "the week should cut back many times a day";
    for (const auto& name : snapshots)
        for (auto& entry : Split_Lines(run.Read(name)))
            kept.push_back(std::move(entry));
    for (const auto& entry : kept) {
        auto found = entries_found.find(entry);
        ASSERT_NE(found, entries_found.end()) << "an entry for no excursion: " << entry;
        ++found->second;
    }
    for (const auto& [entry, count] : entries_found)
        ASSERT_EQ(count, 1) << entry;
    Lines sorted(listed.begin(), listed.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(run.m.Form.Freq_Sorted_Listbox.Items, sorted);

    // A day file for every day that ended, holding only entries that were listed.
    const Lines day_files = run.Files("FREQ_EXCURSIONS_");
    EXPECT_EQ(day_files.size(), std::size(Days) - 1);
    for (const auto& name : day_files)
        for (const auto& entry : Split_Lines(run.Read(name)))
            EXPECT_TRUE(entries_found.contains(entry)) << name << ": " << entry;
}

} // namespace
} // namespace tazel
