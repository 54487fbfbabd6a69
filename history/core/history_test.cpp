/*
 * Writes logs into a temporary directory and checks what History makes of them. Each Refresh
 * should read only the whole lines added since the last, split and skip lines as the tests spell
 * out, hold each minute once across logs, restarts and zones, and follow the running log through a
 * rollover and a replacement; a missing directory throws. A first look is checked against how many
 * dated logs it reads. Forty days of logs, with and without a late log, check that the events and
 * summaries kept equal those worked out afresh.
 */
#include "history.h"
#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

using testing::Temp_Dir;

constexpr const char* Running = "Tazel_System_Conditions_Output.txt";
constexpr const char* Dated_Jan_04 = "TAZEL_MORVISH_LOG_2013_004_Jan_04_09876_5994.txt";

// A record line of 2013 as the monitor writes it: `day` "01-04", `clock` "14:05".
std::string Rec(const char* day, const char* clock, const char* freq = "60.000",
                const char* zone = "CST", const char* second = "30") {
    // The day-of-year field stays 004 whatever `day` says, so Rec("01-05", "00:01") begins
    // "2013,004,01,05,00,01,30,CST,60.000".
    const std::string d = day, c = clock;
    return "2013,004," + d.substr(0, 2) + "," + d.substr(3, 2) + "," + c.substr(0, 2) + "," +
           c.substr(3, 2) + "," + second + "," + zone + "," + freq +
           ",-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18";
}

// Every line, the last too, ends in CR LF, so none is left as a partial line.
std::string Lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

void Append(const Temp_Dir& dir, const char* name, const std::string& bytes) {
    // Binary, so the CR and LF written are the bytes the file gets; an empty `bytes` leaves the
    // file as it was.
    std::ofstream out(dir / name, std::ios::binary | std::ios::app);
    out << bytes;
}

// "HH:MM" of each record of the day, in order.
std::vector<std::string> Clocks(const History& h, Day_Key day) {
    std::vector<std::string> clocks;
    // A day the store does not hold gives no clocks.
    if (const auto records = h.Store().Find_Day(day))
        for (const auto& r : records->Records)
            clocks.push_back(Clock_Text(h.Store().Time_Of(*records, r)));
    return clocks;
}

constexpr Day_Key Jan_04{2013, 1, 4};
constexpr Day_Key Jan_05{2013, 1, 5};

TEST(History, ReadsOnlyWhatWasAppendedAndWaitsForAWholeLine) {
    Temp_Dir dir;
    const std::string first = "RESTART\r\n" + Rec("01-04", "14:05") + "\r\n";
    const std::string second = Rec("01-04", "14:06");
    // Only the first 30 characters of the second record are written, so that line has no end yet.
    dir.Write(Running, first + second.substr(0, 30));
    History h(dir.Path());
    struct Step {
        const char* name;
        std::string append;
        std::vector<std::string> clocks;
        std::int64_t bytes_read; // from the end of the last whole line
    } steps[] = {
        {"a partial last line waits", "", {"14:05"}, static_cast<std::int64_t>(first.size() + 30)},
        {"a last CR may be half a line end",
         second.substr(30) + "\r",
         {"14:05"},
         static_cast<std::int64_t>(second.size() + 1)},
        {"the LF completes it",
         "\n",
         {"14:05", "14:06"},
         static_cast<std::int64_t>(second.size() + 2)},
        {"nothing new reads nothing", "", {"14:05", "14:06"}, 0},
        {"one more line reads that line",
         Rec("01-04", "14:07") + "\r\n",
         {"14:05", "14:06", "14:07"},
         static_cast<std::int64_t>(second.size() + 2)},
    };
    // The steps run in order on one file and one History, each after the appends of those before.
    for (const auto& s : steps) {
        Append(dir, Running, s.append);
        const auto result = h.Refresh();
        EXPECT_EQ(Clocks(h, Jan_04), s.clocks) << s.name;
        // After the partial 30 bytes, appending the rest and a CR reads 30 + (second.size() - 30)
        // + 1 = second.size() + 1; the LF then makes the line be read again whole, second.size() +
        // 2.
        EXPECT_EQ(result.Bytes_Read, s.bytes_read) << s.name;
        EXPECT_EQ(h.Lines_Skipped(), 0) << s.name;
    }
}

TEST(History, SplitsLinesAsEveryFileOfTheSystemAndCountsWhatItSkips) {
    Temp_Dir dir;
    dir.Write(Dated_Jan_04, Rec("01-04", "14:05") + "\r" +       // a lone CR ends a line
                                Rec("01-04", "14:06") + "\r\n" + // CR LF
                                Rec("01-04", "14:07") + "\n" +   // a lone LF does not:
                                Rec("01-04", "14:08") + "\r\n" + // this is line 3
                                "Begin 2013,4\r\nRESTART\r\n" +  // lines 4 and 5
                                "garbage\r\n" +                  // line 6
                                Rec("01-04", "14:09").substr(0, 50) + "\r\n" + // line 7
                                Rec("01-04", "14:10") + "\r\n");
    History h(dir.Path());
    const auto result = h.Refresh();
    EXPECT_EQ(Clocks(h, Jan_04), (std::vector<std::string>{"14:05", "14:06", "14:10"}));
    EXPECT_EQ(result.Lines_Skipped, 3);
    ASSERT_EQ(h.Skipped_Lines().size(), 3u);
    // Each skipped line is kept with its file name, its number counted from 1 and the reason
    // given.
    const std::pair<std::int64_t, const char*> where[] = {
        {3, "more than 20 fields"}, {6, "fewer than 20 fields"}, {7, "fewer than 20 fields"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.Skipped_Lines()[i].File, Dated_Jan_04);
        EXPECT_EQ(h.Skipped_Lines()[i].Line, where[i].first);
        EXPECT_EQ(h.Skipped_Lines()[i].Why, where[i].second);
    }
}

TEST(History, EachMinuteOnceAcrossLogsAndRestarts) {
    Temp_Dir dir;
    dir.Write(Dated_Jan_04, Lines({"RESTART", Rec("01-04", "23:58", "59.940", "CST", "10"),
                                   Rec("01-04", "23:59")}));
    // The running log after a rollover that a retry repeated, then a restart: the same minutes
    // again, with other seconds.
    dir.Write(
        Running,
        Lines({Rec("01-04", "23:58", "59.940", "CST", "40"), "Begin 2013,5", Rec("01-05", "00:01"),
               "RESTART", Rec("01-05", "00:01", "60.000", "CST", "45"), Rec("01-05", "00:02")}));
    History h(dir.Path());
    const auto result = h.Refresh();
    EXPECT_EQ(Clocks(h, Jan_04), (std::vector<std::string>{"23:58", "23:59"}));
    EXPECT_EQ(Clocks(h, Jan_05), (std::vector<std::string>{"00:01", "00:02"}));
    // Two minutes come twice: 23:58 from both logs, and 00:01 before and after the restart.
    EXPECT_EQ(result.Duplicates, 2);
    const auto day = h.Store().Find_Day(Jan_04);
    EXPECT_EQ(h.Store().Time_Of(*day, day->Records[0]).Second, 10) << "the first copy stays";
    EXPECT_EQ(h.Days(), (std::vector<Day_Key>{Jan_04, Jan_05}));
    // The day of 00:02, the last record read from the running log.
    EXPECT_EQ(h.Running_Day(), Jan_05);
}

TEST(History, TheRepeatedHourOfAnotherZoneIsNotADuplicate) {
    Temp_Dir dir;
    dir.Write(
        Running,
        Lines({Rec("11-03", "01:58", "59.940", "CDT"), Rec("11-03", "01:59", "59.930", "CDT"),
               Rec("11-03", "01:00", "59.920", "CST"), Rec("11-03", "01:58", "60.000", "CST")}));
    History h(dir.Path());
    h.Refresh();
    const Day_Key day{2013, 11, 3};
    // Clocks keep the file's order: the CST 01:00 comes after the CDT 01:59 though its clock reads
    // earlier.
    EXPECT_EQ(Clocks(h, day), (std::vector<std::string>{"01:58", "01:59", "01:00", "01:58"}));
    ASSERT_EQ(h.Events().size(), 1u) << "01:59 CDT and 01:00 CST are one minute apart";
    // The three minutes from 01:58 CDT to 01:00 CST make the event; the CST 01:58 at 60.000 is not
    // in it.
    EXPECT_EQ(h.Events()[0].Minutes, 3);
    // 1500 is 25 × 60: the hour repeated by the change of zone counts in the day.
    EXPECT_EQ(h.Summary(day).Day_Minutes, 1500);
}

TEST(History, FollowsTheRunningLogThroughAChangeOfDay) {
    Temp_Dir dir;
    // 23:59 at 59.940 opens an event that no later record has closed yet.
    dir.Write(Running, Lines({"RESTART", Rec("01-04", "23:58"), Rec("01-04", "23:59", "59.940")}));
    History h(dir.Path());
    h.Refresh();
    EXPECT_EQ(h.Running_Day(), Jan_04);
    ASSERT_EQ(h.Events().size(), 1u);
    EXPECT_TRUE(h.Last_Event_Open());

    // The monitor's rollover: the running log copied to the dated log, then started afresh in
    // place (same file, shorter).
    std::filesystem::copy_file(dir / Running, dir / Dated_Jan_04);
    // Truncated in place, the running log is now shorter than what was already read from it.
    std::filesystem::resize_file(dir / Running, 0);
    Append(dir, Running, Lines({"Begin 2013,5", Rec("01-05", "00:00", "59.930")}));
    auto result = h.Refresh();
    EXPECT_EQ(result.Records_Added, 1);
    EXPECT_EQ(result.Duplicates, 2) << "the dated log's records were read from the running log";
    // The dated log brought nothing new to Jan 4, so only Jan 5 changed.
    EXPECT_EQ(result.Days_Changed, std::vector<Day_Key>{Jan_05});
    EXPECT_EQ(h.Running_Day(), Jan_05);
    ASSERT_EQ(h.Events().size(), 1u) << "one event across midnight";
    // 23:59 and 00:00 are the event's two minutes, one on each day, so Events_On lists it for
    // both.
    EXPECT_EQ(h.Events()[0].Minutes, 2);
    EXPECT_EQ(h.Events_On(Jan_04).size(), 1u);
    EXPECT_EQ(h.Events_On(Jan_05).size(), 1u);

    // Replaced by another file (a retry of the monitor renames a new log over it).
    dir.Write("new.txt", Lines({"Begin 2013,5", Rec("01-05", "00:00", "59.930"),
                                Rec("01-05", "00:01", "60.000")}));
    // The new file repeats 00:00 and adds 00:01 at 60.000, which closes the event.
    std::filesystem::rename(dir / "new.txt", dir / Running);
    result = h.Refresh();
    EXPECT_EQ(Clocks(h, Jan_05), (std::vector<std::string>{"00:00", "00:01"}));
    EXPECT_FALSE(h.Last_Event_Open());
}

TEST(History, AnEarlierLogFoundLaterJoinsTheEventsInTimeOrder) {
    Temp_Dir dir;
    dir.Write(Running, Lines({"Begin 2013,5", Rec("01-05", "00:00", "59.930"),
                              Rec("01-05", "00:01", "60.000")}));
    History h(dir.Path());
    h.Refresh();
    ASSERT_EQ(h.Events().size(), 1u);
    EXPECT_EQ(h.Events()[0].Minutes, 1);

    // Written after the first Refresh, these records belong before every record already taken, so
    // their events must come before the one held.
    dir.Write(Dated_Jan_04,
              Lines({Rec("01-04", "23:58", "60.070"), Rec("01-04", "23:59", "59.940")}));
    h.Refresh();
    ASSERT_EQ(h.Events().size(), 2u);
    EXPECT_EQ(h.Events()[0].Side, Band_Side::High);
    // 23:58 at 60.070 is an event of its own; the low one now starts at 23:59 and takes in 00:00.
    EXPECT_EQ(h.Events()[1].Minutes, 2);
    EXPECT_EQ(Iso_8601_Time(h.Events()[1].First), "2013-01-04T23:59:30-06:00");
}

TEST(History, HoldsNoFileOfTheMonitorsOpen) {
    Temp_Dir dir;
    dir.Write(Running, Lines({Rec("01-04", "14:05")}));
    dir.Write(Dated_Jan_04, Lines({Rec("01-04", "14:04")}));
    History h(dir.Path());
    h.Refresh();
    // Lists this process's open descriptors through /proc, a Linux path, and checks that none
    // points into the log directory.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A link that cannot be read gives an empty path, whose parent is never the directory.
        const auto target = std::filesystem::read_symlink(fd.path(), ec);
        EXPECT_NE(target.parent_path(), dir.Path()) << target;
    }
}

TEST(History, AMissingDirectoryIsAnError) {
    Temp_Dir dir;
    History h(dir / "gone");
    EXPECT_THROW(h.Refresh(), std::system_error);
}

TEST(History, A_First_Look_Reads_The_Running_Log_And_The_Newest_Dated_Logs) {
    Temp_Dir dir;
    // Each dated log ends with the first minute of the next day, as a log copied just after
    // midnight does: a day is whole only once the log before its own is read too.
    const char* names[] = {"TAZEL_MORVISH_LOG_2013_001_Jan_01_09876_5994.txt",
                           "TAZEL_MORVISH_LOG_2013_002_Jan_02_09876_5994.txt",
                           "TAZEL_MORVISH_LOG_2013_003_Jan_03_09876_5994.txt"};
    const char* days[] = {"01-01", "01-02", "01-03", "01-04"};
    // Log i holds day i at 12:00 and day i + 1 at 00:00, so the Jan 3 log holds the first minute
    // of Jan 4.
    for (int i = 0; i < 3; ++i)
        dir.Write(names[i], Lines({Rec(days[i], "12:00"), Rec(days[i + 1], "00:00")}));
    dir.Write(Running, Lines({Rec("01-04", "12:00", "59.900")}));

    // With no dated log read, Jan 4 lacks its 00:00 from the Jan 3 log and no day is whole; with
    // one, Jan 3 lacks its 00:00 from the Jan 2 log; with three or more, every log is read.
    const struct Case {
        size_t dated_logs;
        std::vector<Day_Key> days, whole;
    } cases[] = {
        {0, {{2013, 1, 4}}, {}},
        {1, {{2013, 1, 3}, {2013, 1, 4}}, {{2013, 1, 4}}},
        {2, {{2013, 1, 2}, {2013, 1, 3}, {2013, 1, 4}}, {{2013, 1, 3}, {2013, 1, 4}}},
        {3,
         {{2013, 1, 1}, {2013, 1, 2}, {2013, 1, 3}, {2013, 1, 4}},
         {{2013, 1, 1}, {2013, 1, 2}, {2013, 1, 3}, {2013, 1, 4}}},
        {9,
         {{2013, 1, 1}, {2013, 1, 2}, {2013, 1, 3}, {2013, 1, 4}},
         {{2013, 1, 1}, {2013, 1, 2}, {2013, 1, 3}, {2013, 1, 4}}},
    };
    for (const auto& c : cases) {
        // A fresh History per case, told how many dated logs to read before its one Refresh.
        History look(dir.Path());
        look.Read_Only_Newest(c.dated_logs);
        look.Refresh();
        EXPECT_EQ(look.Days(), c.days) << c.dated_logs;
        EXPECT_EQ(look.Whole_Days(), c.whole) << c.dated_logs;
        EXPECT_EQ(look.Running_Day(), (Day_Key{2013, 1, 4})) << c.dated_logs;
    }
}

// Forty days of dated logs, more than one thread reads alone: an excursion low from the 19th
// to the 21st, across wherever the reading is cut in two, and a short one high every 37 minutes.
// `late` adds a log named after the others that holds a minute of the first day, which puts
// the later half's records before the first half's.
void Write_Forty_Days(const Temp_Dir& dir, bool late) {
    for (int d = 0; d < 40; ++d) {
        // d counts days from 0: 0-30 are Jan 1-31, 31-39 are Feb 1-9.
        const int month = d < 31 ? 1 : 2, day = d < 31 ? d + 1 : d - 30;
        std::string text;
        char line[160];
        for (int m = 0; m < 1440; ++m) {
            // Days 18-20, Jan 19-21, get 59.850 where m is a multiple of 5 and 59.900 otherwise;
            // elsewhere m % 37 < 3 gives minutes 0-2, 37-39 and so on at 60.070, starting again
            // each day.
            const char* frequency = d >= 18 && d <= 20 ? (m % 5 ? "59.900" : "59.850")
                                    : m % 37 < 3       ? "60.070"
                                                       : "60.000";
            std::snprintf(line, sizeof line,
                          "2013,%03d,%02d,%02d,%02d,%02d,30,CST,%s,-0.012,45123,61234,09876,21.9,"
                          "-12,0,35,0,-5,18\r\n",
                          d + 1, month, day, m / 60, m % 60, frequency);
            text += line;
        }
        char name[80];
        std::snprintf(name, sizeof name, "TAZEL_MORVISH_LOG_2013_%03d_%s_%02d_09876_5994.txt",
                      d + 1, month == 1 ? "Jan" : "Feb", day);
        dir.Write(name, text);
    }
    if (late)
        dir.Write("TAZEL_MORVISH_LOG_2013_099_Apr_09_09876_5994.txt",
                  Lines({Rec("01-01", "00:00", "59.000", "CDT", "31")}));
}

std::string Event_Text(const Excursion_Event& e) {
    // Every field of an event goes into its text, so any difference between the two lists shows.
    return std::string(Side_Text(e.Side)) + " " + std::to_string(e.First_Minute) + "-" +
           std::to_string(e.Last_Minute) + " " + std::to_string(e.Minutes) + " " + e.Extreme_Text +
           " at " + Clock_Text(e.Extreme_At) + " " + Clock_Text(e.First) + "-" + Clock_Text(e.Last);
}

// The events of every record held, in time order, worked out afresh by one tracker.
std::vector<std::string> Events_Of_Records(const History& h) {
    Excursion_Tracker tracker;
    std::vector<Excursion_Event> events;
    const auto& store = h.Store();
    // Year 1 to year 9999 takes in every day the store holds.
    store.For_Each_Day({1, 1, 1}, {9999, 12, 31}, [&](const Day_Records& day) {
        for (const auto& r : day.Records) {
            const auto step = tracker.Add(store.Time_Of(day, r), r.Minute, r.Frequency,
                                          store.Field_Text(day, r, Record_Field::Frequency));
            // Ended comes before Started: when one record ends an event and starts the next,
            // back() must still be the ended one when it is filled.
            if (step.Ended)
                events.back() = tracker.Ended();
            if (step.Started)
                events.emplace_back();
        }
    });
    // An event still open at the last record is taken as it stands.
    if (tracker.Open())
        events.back() = *tracker.Open();
    std::vector<std::string> texts;
    for (const auto& e : events)
        texts.push_back(Event_Text(e));
    return texts;
}

TEST(History, Events_Read_In_Two_Halves_Are_Those_Of_The_Records_In_Time_Order) {
    // Once without the late log and once with it.
    for (const bool late : {false, true}) {
        Temp_Dir dir;
        Write_Forty_Days(dir, late);
        History h(dir.Path());
        h.Refresh();
        std::vector<std::string> events;
        for (const auto& e : h.Events())
            events.push_back(Event_Text(e));
        // The events History built while reading, against one tracker's pass over the records
        // held.
        const auto expected = Events_Of_Records(h);
        EXPECT_EQ(events, expected) << late;
        // The three days low are one event, however the reading was cut.
        ASSERT_EQ(h.Events_On({2013, 1, 20}).size(), 1u) << late;
        // Jan 19 to 21 are three whole days low: 3 × 1440 = 4320 minutes.
        EXPECT_EQ(h.Events_On({2013, 1, 20}).front().Minutes, 3 * 1440) << late;
        // Each day's summary, kept from when it was sealed, is its records' with today's events.
        const auto rows = h.Summaries({2013, 1, 1}, {2013, 12, 31});
        ASSERT_EQ(rows.size(), h.Days().size());
        for (const auto& row : rows) {
            const auto day = h.Store().Find_Day(row.Day);
            // A fresh summary of the day's records with the events now on that day.
            const Day_Summary fresh = Summarise_Day(h.Store().Zones(), *day, h.Events_On(row.Day));
            auto text = [](const Day_Summary& s) {
                return std::to_string(s.Records) + " " + std::to_string(s.Day_Minutes) + " " +
                       std::to_string(s.Events_Low) + "/" + std::to_string(s.Events_High) + " " +
                       std::to_string(s.Minutes_Outside) + " " + s.Demand.Max.Text + "@" +
                       Clock_Text(s.Demand.Max.At) + " " + s.Frequency.Min.Text + "@" +
                       Clock_Text(s.Frequency.Min.At) + " " + s.Wind_Percent.Max.Text;
            };
            EXPECT_EQ(text(row), text(fresh)) << Day_Text(row.Day) << late;
            // Summary(day) must agree with the row Summaries gave.
            EXPECT_EQ(text(h.Summary(row.Day)), text(fresh)) << Day_Text(row.Day) << late;
        }
    }
}

} // namespace
} // namespace tazel
