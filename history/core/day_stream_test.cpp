#include "csv_export.h"
#include "day_stream.h"
#include "history.h"
#include "page_simulation.h"
#include "temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace tazel {
namespace {

using testing::Temp_Dir;

// A week of logs as the monitor leaves them (2013-03-06 to 2013-03-12, daylight time starting
// on the 10th), with what the reading has to get right planted in them:
//  - the log of the 7th runs past midnight: its last minutes are the 8th's first, which the
//    8th's log holds again;
//  - the monitor restarted on the 9th and wrote five minutes again with other readings;
//  - the 10th's log ends with a late record of the 9th, a minute the 9th's log lacks;
//  - the 11th holds one minute twice in a row, and a minute of another zone text;
//  - the running log (the 12th) repeats a minute of the 6th and ends without its line end;
//  - lines that are not records: text, a date that is no date, a line past the longest.
std::string Record_Line(std::int64_t utc_minute, std::uint64_t seed,
                        const char* zone_override = nullptr, int shift = 0) {
    // Daylight time from 2013-03-10 08:00 UTC.
    const std::int64_t switch_minute = Civil_Epoch_Seconds(2013, 3, 10, 8, 0, 0) / 60;
    const bool daylight = utc_minute >= switch_minute;
    const std::int64_t local = utc_minute + (daylight ? -300 : -360) + shift;
    const std::int64_t day = local / 1440;
    // Civil date of `day` days from 1970-01-01 (March 2013 only: the week's days).
    const std::int64_t march_first = Civil_Epoch_Seconds(2013, 3, 1, 0, 0, 0) / 86400;
    const int day_of_month = static_cast<int>(day - march_first) + 1;
    const int minute_of_day = static_cast<int>(local % 1440);
    const auto r = Simulated_Readings(utc_minute, seed);
    char line[200];
    const int te = r.Time_Error_Milliseconds;
    std::snprintf(line, sizeof line,
                  "2013,%03d,03,%02d,%02d,%02d,%02d,%s,%02d.%03d,%s%d.%03d,%05d,%05d,%05d,"
                  "%04.1f,%d,%d,%d,%d,%d,%d\r\n",
                  59 + day_of_month, day_of_month, minute_of_day / 60, minute_of_day % 60,
                  r.Stamp_Second, zone_override ? zone_override : (daylight ? "CDT" : "CST"),
                  r.Frequency_Millihertz / 1000, r.Frequency_Millihertz % 1000, te < 0 ? "-" : "",
                  std::abs(te) / 1000, std::abs(te) % 1000, r.Demand_MW, r.Capacity_MW, r.Wind_MW,
                  100.0 * r.Wind_MW / r.Demand_MW, r.DC_E, r.DC_L, r.DC_N, r.DC_R, r.DC_S,
                  r.DC_E + r.DC_L + r.DC_N + r.DC_R + r.DC_S);
    return line;
}

void Write_Week(const std::filesystem::path& dir) {
    constexpr std::uint64_t Seed = 7;
    auto utc_midnight = [](int day_of_month) {
        // The local midnight of the day, in UTC minutes.
        const std::int64_t local = Civil_Epoch_Seconds(2013, 3, day_of_month, 0, 0, 0) / 60;
        return local + (day_of_month > 10 ? 300 : 360);
    };
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    };
    auto day_text = [&](int, std::int64_t from, std::int64_t to) {
        std::string text;
        for (std::int64_t m = from; m < to; ++m)
            text += Record_Line(m, Seed);
        return text;
    };
    for (int d = 6; d <= 11; ++d) {
        std::string text = "Begin 2013," + std::to_string(59 + d) + "\r\n";
        std::int64_t from = utc_midnight(d), to = utc_midnight(d + 1);
        if (d == 7)
            to += 3; // past midnight
        if (d == 9) {
            // The restart: minutes 600 to 604 written again with another seed's readings; the
            // late minute 700 left for the 10th's log.
            text += day_text(d, from, from + 605);
            text += "RESTART\r\n";
            for (std::int64_t m = from + 600; m < from + 605; ++m)
                text += Record_Line(m, Seed + 1);
            text += day_text(d, from + 605, from + 700);
            text += "hello, this is not a record\r\n";
            text += day_text(d, from + 701, to);
        } else if (d == 11) {
            text += day_text(d, from, from + 720);
            text += Record_Line(from + 720, Seed);
            text += Record_Line(from + 720, Seed + 1);    // the same minute again
            text += Record_Line(from + 720, Seed, "XYZ"); // another zone text's minute
            text += day_text(d, from + 721, to);
        } else {
            text += day_text(d, from, to);
        }
        if (d == 8)
            text += "2013,061,02,30,12,00,00,CST,60.000,0.000,1,1,1,1.0,0,0,0,0,0,0\r\n" +
                    std::string(70000, 'x') + "\r\n";
        if (d == 10)
            text += Record_Line(utc_midnight(9) + 700, Seed); // late
        char name[80];
        std::snprintf(name, sizeof name, "TAZEL_MORVISH_LOG_2013_%03d_Mar_%02d_00000_5995.txt",
                      59 + d, d);
        write(name, text);
    }
    std::string running =
        "Begin 2013,71\r\n" + day_text(12, utc_midnight(12), utc_midnight(12) + 900);
    running += Record_Line(utc_midnight(6) + 30, Seed + 1); // a minute the 6th holds
    running += day_text(12, utc_midnight(12) + 900, utc_midnight(12) + 960);
    running += "2013,071,03,12,16,00"; // still being written
    write(std::string(Running_Log_Name), running);
}

std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

struct Span_Case {
    const char* Name;
    std::optional<Day_Key> From, To;
};

const Span_Case Spans[] = {
    {"every day", std::nullopt, std::nullopt},
    {"from the restart", Day_Key{2013, 3, 9}, std::nullopt},
    {"up to the restart", std::nullopt, Day_Key{2013, 3, 9}},
    {"the day past midnight", Day_Key{2013, 3, 7}, Day_Key{2013, 3, 7}},
    {"the day daylight time starts", Day_Key{2013, 3, 10}, Day_Key{2013, 3, 10}},
    {"no day", Day_Key{2014, 1, 1}, std::nullopt},
};

class Day_Stream_Week : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        week_ = new Temp_Dir;
        Write_Week(week_->Path());
        // For checking the held digests against another build of the program.
        if (const char* copy = std::getenv("TAZEL_WEEK_FIXTURE_TO"))
            std::filesystem::copy(week_->Path(), copy);
    }
    static void TearDownTestSuite() { delete week_; }
    static Temp_Dir* week_;
};
Temp_Dir* Day_Stream_Week::week_ = nullptr;

TEST_F(Day_Stream_Week, ExportsEqualTheHistorysByteForByte) {
    History history(week_->Path());
    history.Refresh();
    for (const auto& span : Spans) {
        SCOPED_TRACE(span.Name);
        std::ostringstream from_history, streamed;
        Write_Events_Csv(history, span.From, span.To, from_history);
        Day_Stream stream(week_->Path());
        Write_Events_Csv(stream, span.From, span.To, streamed);
        EXPECT_EQ(streamed.str(), from_history.str());
        from_history.str({});
        streamed.str({});
        Write_Records_Csv(history, span.From, span.To, from_history);
        Write_Records_Csv(stream, span.From, span.To, streamed);
        EXPECT_EQ(streamed.str(), from_history.str());
    }
}

// The whole week's exports as the history wrote them before they were streamed: a change to
// either reading shows here even when both change alike.
TEST_F(Day_Stream_Week, ExportsKeepTheirBytes) {
    Day_Stream stream(week_->Path());
    std::ostringstream events, records;
    EXPECT_EQ(Write_Events_Csv(stream, std::nullopt, std::nullopt, events), 460u);
    EXPECT_EQ(Fnv1a(events.str()), 0xa4966a94fe1e2b6dull) << std::hex << Fnv1a(events.str());
    Day_Stream again(week_->Path());
    EXPECT_EQ(Write_Records_Csv(again, std::nullopt, std::nullopt, records), 9541u);
    EXPECT_EQ(Fnv1a(records.str()), 0xd734e2f30ada1cecull) << std::hex << Fnv1a(records.str());
}

TEST_F(Day_Stream_Week, SkipsTheSameLinesAndHoldsTheSameDays) {
    History history(week_->Path());
    history.Refresh();
    Day_Stream stream(week_->Path());
    std::vector<Day_Key> days;
    stream.For_Each_Day(std::nullopt, std::nullopt, [&](const Day_Records& day) {
        days.push_back(day.Day);
        const auto held = history.Store().Find_Day(day.Day);
        EXPECT_TRUE(held && held->Records.size() == day.Records.size()) << Day_Text(day.Day);
        return true;
    });
    EXPECT_EQ(days, history.Days());
    EXPECT_EQ(stream.Lines_Skipped(), history.Lines_Skipped());
    const auto streamed = stream.Skipped_Lines();
    ASSERT_EQ(streamed.size(), history.Skipped_Lines().size());
    for (size_t i = 0; i < streamed.size(); ++i) {
        EXPECT_EQ(streamed[i].File, history.Skipped_Lines()[i].File);
        EXPECT_EQ(streamed[i].Line, history.Skipped_Lines()[i].Line);
        EXPECT_EQ(streamed[i].Why, history.Skipped_Lines()[i].Why);
    }
    // Text, a date that is no date, the line past the longest.
    EXPECT_EQ(stream.Lines_Skipped(), 3);
}

TEST_F(Day_Stream_Week, OneDayComesWithTheEventsThatShowOnIt) {
    History history(week_->Path());
    history.Refresh();
    for (const Day_Key day : history.Days()) {
        Day_Stream stream(week_->Path());
        const Streamed_Day streamed = Stream_One_Day(stream, day);
        EXPECT_EQ(streamed.Day.Records.size(), history.Store().Find_Day(day)->Records.size());
        const auto events = history.Events_On(day);
        ASSERT_EQ(streamed.Events.size(), events.size()) << Day_Text(day);
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(streamed.Events[i].First, events[i].First);
            EXPECT_EQ(streamed.Events[i].Last, events[i].Last);
            EXPECT_EQ(streamed.Events[i].Extreme_Text, events[i].Extreme_Text);
        }
    }
}

// A log with a new zone text at every line, past the 65,536 a reading keeps: streamed as the
// history reads it, the zones that fit kept and the rest skipped, in a time that grows with
// the lines rather than with their square.
TEST(Day_Stream, A_New_Zone_Text_At_Every_Line_Reads_As_The_History_Reads_It) {
    Temp_Dir dir;
    {
        std::ofstream log(dir.Path() / "Tazel_System_Conditions_Output.txt", std::ios::binary);
        for (int z = 0; z < 70000; ++z)
            log << "2013,004,01,04,14,05,30,Z" << z
                << ",59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
    }
    History history(dir.Path());
    history.Refresh();
    std::ostringstream from_history, streamed;
    Write_Records_Csv(history, std::nullopt, std::nullopt, from_history);
    Day_Stream stream(dir.Path());
    EXPECT_EQ(Write_Records_Csv(stream, std::nullopt, std::nullopt, streamed), 65536u);
    EXPECT_EQ(streamed.str(), from_history.str());
    EXPECT_EQ(stream.Lines_Skipped(), 70000 - 65536);
    EXPECT_EQ(history.Lines_Skipped(), 70000 - 65536);
}

} // namespace
} // namespace tazel
