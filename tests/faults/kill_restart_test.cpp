// The monitor's update cycle killed at random instants, again and again, while its pages cross
// midnight: each start is a fresh process (the replay tool, which runs the same cycle as the
// window), and every record line written before a kill must still be there afterwards.
#include "child_process.h"
#include "monitor.h"
#include "pages.h"
#include "temp_dir.h"
#include "text_lines.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tazel {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr int Kills = 200;
constexpr int Pages_Per_Start = 24;
constexpr int Pages_Per_Day = 10;

// Page `index` of an endless run: the last five minutes of one day and the first five of the
// next, then on to the end of that day, so that a midnight comes every ten pages; the year ends
// within the first hundred.
testing::Page_Values Page_At(int index) {
    using namespace std::chrono;
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int slot = index % Pages_Per_Day;
    const bool after_midnight = slot >= Pages_Per_Day / 2;
    const year_month_day date{sys_days{2013y / December / 20} +
                              days{index / Pages_Per_Day + (after_midnight ? 1 : 0)}};
    const int minute = after_midnight ? slot - Pages_Per_Day / 2 : 23 * 60 + 55 + slot;
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%s %02u %d %02d:%02d:30 CST",
                  Months[static_cast<unsigned>(date.month()) - 1],
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()), minute / 60,
                  minute % 60);
    return {.Stamp = stamp,
            .Freq = index % 13 == 0 ? "59.940" : "59.998", // an excursion file now and then
            .Wind = std::to_string(3000 + index * 7919 % 9000)};
}

fs::path Page_File(const testing::Temp_Dir& pages, int index) {
    const auto path = pages / ("page_" + std::to_string(index) + ".html");
    if (!fs::exists(path))
        pages.Write(path.filename().string(), testing::Page(Page_At(index)));
    return path;
}

bool Is_Record(const std::string& line) {
    return std::count(line.begin(), line.end(), ',') == 19 && line.size() > 9 &&
           std::isdigit(static_cast<unsigned char>(line[0]));
}

bool Well_Formed(const std::string& line) {
    int year = 0, day = 0;
    char rest = 0;
    return line == "RESTART" || Is_Record(line) ||
           std::sscanf(line.c_str(), "Begin %d,%d%c", &year, &day, &rest) == 2;
}

// "YYYY,DDD": the day of a record, as its first two fields give it.
std::string Record_Day(const std::string& record) {
    return record.substr(0, 8);
}

// The day a dated log is named for, in the same form: TAZEL_MORVISH_LOG_YYYY_DDD_...
std::string Dated_Log_Day(const std::string& name) {
    return name.substr(18, 4) + "," + name.substr(23, 3);
}

// Checks every log of the working directory as a kill left it, and returns its record lines.
std::set<std::string> Check_Logs(const fs::path& dir, const std::string& when) {
    std::map<std::string, Lines> logs;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const bool dated = name.starts_with("TAZEL_MORVISH_LOG");
        if (name != Running_Log_Name && !dated)
            continue;
        // A file under a dated log's name is taken for one, so it must be one, and whole.
        if (dated) {
            EXPECT_TRUE(name.ends_with(".txt") && std::count(name.begin(), name.end(), '.') == 1)
                << when << ": " << name;
        }
        const std::string bytes = Read_File_Bytes(entry.path());
        EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n")) << when << ": " << name;
        Lines& lines = logs[name] = Split_Lines(bytes);
        std::set<std::string> seen;
        for (const auto& line : lines) {
            EXPECT_TRUE(Well_Formed(line)) << when << ": '" << line << "' in " << name;
            if (Is_Record(line)) {
                EXPECT_TRUE(seen.insert(line).second)
                    << when << ": twice in " << name << ": " << line;
            }
        }
    }
    std::set<std::string> records;
    for (const auto& [name, lines] : logs)
        for (const auto& line : lines)
            if (Is_Record(line))
                records.insert(line);
    // A dated log holds every record of its day: a copy cut short would miss the last ones.
    for (const auto& [name, lines] : logs) {
        if (name == Running_Log_Name)
            continue;
        const std::string day = Dated_Log_Day(name);
        std::set<std::string> in_log, of_day;
        for (const auto& line : lines)
            if (Is_Record(line) && Record_Day(line) == day)
                in_log.insert(line);
        for (const auto& record : records)
            if (Record_Day(record) == day)
                of_day.insert(record);
        EXPECT_EQ(in_log, of_day) << when << ": " << name << " is not the whole day";
    }
    return records;
}

TEST(Killed_Monitor, EveryRecordWrittenSurvivesKillsAtRandomInstantsAcrossMidnights) {
    testing::Temp_Dir work, pages;
    std::mt19937 random(4); // the same aims every run; the instants still vary with the machine
    std::set<std::string> found; // every record line in the logs after the kills so far
    std::chrono::microseconds tick_time = 2ms; // a running estimate, to spread kills over a tick
    int next = 0;                              // the first page of the next start
    int killed_within_a_run = 0;

    for (int kill = 0; kill < Kills && !HasFailure(); ++kill) {
        std::vector<std::string> argv{TAZEL_REPLAY_PROGRAM, "--workdir", work.Path().string(),
                                      "--url", "http://127.0.0.1:8080/page"};
        for (int i = next; i < next + Pages_Per_Start; ++i)
            argv.push_back(Page_File(pages, i).string());
        // Every other kill aims at the tick that rolls the day over, the rest at any tick.
        const int midnight =
            (Pages_Per_Day / 2 - next % Pages_Per_Day + Pages_Per_Day) % Pages_Per_Day;
        const int ticks_before_kill =
            kill % 2 == 0 ? midnight
                          : std::uniform_int_distribution<int>(0, Pages_Per_Start - 1)(random);
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long>(
            0,
            2 * std::chrono::duration_cast<std::chrono::microseconds>(tick_time).count())(random));

        testing::Child replay(argv, {.pipe_stdout = true});
        const auto started = std::chrono::steady_clock::now();
        Lines output;
        while (static_cast<int>(output.size()) < ticks_before_kill) {
            auto line = replay.Read_Line(started + 20s);
            if (!line)
                break;
            output.push_back(std::move(*line));
        }
        if (!output.empty())
            tick_time = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - started) /
                        static_cast<int>(output.size() + 1);
        std::this_thread::sleep_for(delay);
        const int status = replay.Kill();
        while (auto line = replay.Read_Line(std::chrono::steady_clock::now() + 5s))
            output.push_back(std::move(*line));

        const std::string when = "kill " + std::to_string(kill) + " after " +
                                 std::to_string(output.size()) + " ticks from page " +
                                 std::to_string(next);
        std::set<std::string> reported; // records that finished ticks put in the data-log list
        for (const auto& text : output) {
            const auto line = nlohmann::json::parse(text);
            EXPECT_TRUE(line["stopped"].is_null()) << when << ": " << text;
            EXPECT_EQ(line["boxes"]["SUCCESS_Textbox"]["text"], "0") << when << ": " << text;
            for (const auto& record : line["lists"]["Windconds_Save_Listbox"])
                reported.insert(record.get<std::string>());
        }
        if (status != 0) {
            EXPECT_EQ(status, 128 + SIGKILL) << when;
            ++killed_within_a_run;
        }

        const auto now = Check_Logs(work.Path(), when);
        for (const auto& record : found) {
            EXPECT_TRUE(now.contains(record)) << when << ": lost " << record;
        }
        for (const auto& record : reported) {
            EXPECT_TRUE(now.contains(record)) << when << ": never reached the logs: " << record;
        }
        found = now;
        // The page of a tick cut short is skipped: read again after a start, its minute would
        // rightly be recorded a second time.
        next += static_cast<int>(output.size()) + (status != 0 ? 1 : 0);
    }
    if (!HasFailure()) {
        EXPECT_GE(killed_within_a_run, Kills * 3 / 4) << "most kills must land while ticks run";
    }
}

} // namespace
} // namespace tazel
