// The history against the monitor itself: a simulated week of pages, one a minute, through the
// monitor's own update cycle (the replay tool), and what the history reads back from the files
// it left. For each day the extremes must be those the monitor's boxes showed at the day's last
// record and the tags in the dated log's name; every minute the monitor listed as an excursion
// must be in exactly one event, and the events must hold no other minute.
#include "history.h"
#include "page_simulation.h"
#include "temp_dir.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace tazel {
namespace {

using Json = nlohmann::json;
using testing::Temp_Dir;

constexpr int Week_Minutes = 7 * 1440;
constexpr std::uint64_t Seed = 5;

// What the monitor showed after a tick, of the parts this test compares.
struct Shown {
    Json Boxes;
    Json State;
    std::string Newest_Excursion;
};

// The JSON value that starts at `key` in a replay line, cut out without reading the rest: a
// line carries the day's whole data log, and the week has ten thousand lines.
Json Cut(const std::string& line, const std::string& key, const std::string& next_key) {
    const size_t start = line.find("\"" + key + "\":");
    const size_t end =
        next_key.empty() ? line.rfind('}') : line.find("\"" + next_key + "\":", start);
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("no " + key + " in a replay line");
    std::string value = line.substr(start + key.size() + 3, end - start - key.size() - 3);
    while (!value.empty() && (value.back() == ',' || value.back() == ' '))
        value.pop_back();
    return Json::parse(value);
}

Shown Read_Shown(const std::string& line) {
    Shown shown;
    shown.Boxes = Cut(line, "boxes", "lists");
    shown.State = Cut(line, "state", "");
    const Json excursions = Cut(line, "Freq_Listbox", "Freq_Sorted_Listbox");
    if (!excursions.empty())
        shown.Newest_Excursion = excursions.back().get<std::string>();
    return shown;
}

std::string Box(const Shown& s, const char* name) {
    return s.Boxes.at(name).at("text").get<std::string>();
}

// "max / min" as two texts.
std::pair<std::string, std::string> Both(const std::string& text) {
    const size_t slash = text.find(" / ");
    return {text.substr(0, slash), text.substr(slash + 3)};
}

// The day a box shows its date for: "2013-12-28, 23:59, DOY=362".
Day_Key Day_Shown(const Shown& s) {
    return *Read_Day_Text(Box(s, "Day_Time_Textbox").substr(0, 10));
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The day of a year, a month text as the page writes it and a day of the month.
Day_Key Day_Of_Texts(const std::string& year, const std::string& month, const std::string& day) {
    static const std::map<std::string, int> months = {
        {"Jan", 1}, {"Feb", 2}, {"Mar", 3}, {"Apr", 4},  {"May", 5},  {"Jun", 6},
        {"Jul", 7}, {"Aug", 8}, {"Sep", 9}, {"Oct", 10}, {"Nov", 11}, {"Dec", 12}};
    return {static_cast<std::int16_t>(std::stoi(year)), static_cast<std::uint8_t>(months.at(month)),
            static_cast<std::uint8_t>(std::stoi(day))};
}

// "59.948,2013,362,Dec_28,14:05": the day and the clock of a listed minute.
std::pair<Day_Key, std::string> Listed_Minute(const std::string& entry) {
    const auto parts = Split(entry, ',');
    return {Day_Of_Texts(parts[1], parts[3].substr(0, 3), parts[3].substr(4)), parts[4]};
}

struct Week_Run {
    Temp_Dir dir;
    std::map<Day_Key, Shown> last_of_day; // the monitor after each day's last record
    std::set<std::pair<Day_Key, std::string>> listed;

    Week_Run() {
        std::filesystem::create_directories(dir / "pages");
        std::filesystem::create_directories(dir / "work");
        // Noon, so that the monitor's first record of the run (never one of minute 0) is early
        // in a day that ends with a change of day; a week crosses a change of year.
        const std::int64_t start = Civil_Epoch_Seconds(2013, 12, 28, 12, 0, 20);
        for (int minute = 0; minute < Week_Minutes; ++minute) {
            char name[32];
            std::snprintf(name, sizeof name, "page_%05d.html", minute);
            std::ofstream(dir / "pages" / name, std::ios::binary)
                << Simulated_Page(start + minute * 60, Seed);
        }
        // The names sort in the order of the minutes; the shell lists them.
        const std::string command = "cd '" + (dir / "pages").string() +
                                    "' && '" REPLAY_TOOL "' --workdir ../work page_*.html";
        FILE* replay = ::popen(command.c_str(), "r");
        if (!replay)
            throw std::runtime_error("cannot start the replay tool");
        char* buffer = nullptr;
        size_t capacity = 0;
        std::string newest;
        // Line by line as the tool writes them: the output grows with the square of a day.
        while (::getline(&buffer, &capacity, replay) > 0) {
            Shown now = Read_Shown(buffer);
            if (!now.Newest_Excursion.empty() && now.Newest_Excursion != newest) {
                newest = now.Newest_Excursion;
                listed.insert(Listed_Minute(newest));
            }
            // The date-time box tells the day of the last record, once there is one.
            if (Read_Day_Text(Box(now, "Day_Time_Textbox").substr(0, 10)))
                last_of_day[Day_Shown(now)] = std::move(now);
        }
        std::free(buffer);
        if (::pclose(replay) != 0)
            throw std::runtime_error("the replay tool failed");
    }
};

TEST(Monitor_Agreement, ExtremesTagsAndExcursionsOfASimulatedWeek) {
    Week_Run run;
    History history(run.dir / "work");
    history.Refresh();
    ASSERT_EQ(history.Lines_Skipped(), 0);
    ASSERT_EQ(history.Days().size(), 8u);
    ASSERT_EQ(run.last_of_day.size(), 8u);

    for (const auto& [day, shown] : run.last_of_day) {
        SCOPED_TRACE(Day_Text(day));
        const Day_Summary s = history.Summary(day);
        auto same = [&](const char* values, const char* times, const Reading_Extremes& e,
                        bool as_numbers) {
            const auto [max, min] = Both(Box(shown, values));
            if (as_numbers) {
                EXPECT_EQ(std::stod(max), std::stod(e.Max.Text)) << values;
                EXPECT_EQ(std::stod(min), std::stod(e.Min.Text)) << values;
            }
            if (times) {
                const auto [max_at, min_at] = Both(Box(shown, times));
                EXPECT_EQ(max_at, Clock_Text(e.Max.At)) << times;
                EXPECT_EQ(min_at, Clock_Text(e.Min.At)) << times;
            }
        };
        same("MaxMin_Daily_Load_Textbox", "MaxMin_DL_Time_Textbox", s.Demand, true);
        same("MaxMin_Daily_Wind_Textbox", "MaxMin_DW_Time_Textbox", s.Wind, true);
        same("MaxMin_Daily_Freq_Textbox", "MaxMin_DF_Time_Textbox", s.Frequency, true);
        // The record keeps one decimal of the share the monitor compared in full: the extremes
        // agree to that rounding, and their minutes may not.
        const auto [share_max, share_min] = Both(Box(shown, "MaxMin_Daily_Wind_Percent_Textbox"));
        EXPECT_NEAR(std::stod(share_max), std::stod(s.Wind_Percent.Max.Text), 0.051);
        EXPECT_NEAR(std::stod(share_min), std::stod(s.Wind_Percent.Min.Text), 0.051);

        EXPECT_EQ(shown.State.at("Max_Wind_Tag").get<std::string>(), s.Wind.Max.Text);
        char tag[16];
        std::snprintf(tag, sizeof tag, "%04.0f",
                      std::floor(static_cast<double>(s.Frequency.Min.Value) * 100.0));
        EXPECT_EQ(shown.State.at("Min_Freq_Tag").get<std::string>(), tag);
    }

    // Each dated log's name carries the same tags as the history's day.
    for (const auto& entry : std::filesystem::directory_iterator(run.dir / "work")) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("TAZEL_MORVISH_LOG_"))
            continue;
        // TAZEL_MORVISH_LOG_2013_362_Dec_28_12649_5988.txt: the old day, its highest wind and
        // its lowest frequency times 100.
        const auto parts = Split(name.substr(0, name.size() - 4), '_');
        ASSERT_EQ(parts.size(), 9u) << name;
        const Day_Summary s = history.Summary(Day_Of_Texts(parts[3], parts[5], parts[6]));
        char tag[16];
        std::snprintf(tag, sizeof tag, "%04.0f",
                      std::floor(static_cast<double>(s.Frequency.Min.Value) * 100.0));
        EXPECT_EQ(parts[7], s.Wind.Max.Text) << name;
        EXPECT_EQ(parts[8], tag) << name;
    }

    // Every listed minute in exactly one event; the events hold nothing else.
    ASSERT_GT(run.listed.size(), 300u);
    std::int64_t event_minutes = 0;
    for (const auto& event : history.Events())
        event_minutes += event.Minutes;
    EXPECT_EQ(event_minutes, static_cast<std::int64_t>(run.listed.size()));
    for (const auto& [day, clock] : run.listed) {
        Record_Time time{day.Year,
                         day.Month,
                         day.Day,
                         static_cast<std::uint8_t>(std::stoi(clock.substr(0, 2))),
                         static_cast<std::uint8_t>(std::stoi(clock.substr(3, 2))),
                         0,
                         "CST"};
        const std::int64_t minute = Minute_Key(time);
        int holding = 0;
        for (const auto& event : history.Events())
            holding += event.First_Minute <= minute && minute <= event.Last_Minute;
        EXPECT_EQ(holding, 1) << Day_Text(day) << " " << clock;
    }
}

} // namespace
} // namespace tazel
