/*
 * Checks the order in which History_Reader tells its user the first look, each refresh of the
 * whole history and the end of the whole read, and what each history held then. It uses a
 * directory of five dated logs and a running log, and one that does not exist until after the
 * first Read.
 */
#include "history_reader.h"
#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <vector>

namespace tazel {
namespace {

using testing::Temp_Dir;

constexpr const char* Running = "Tazel_System_Conditions_Output.txt";

// Builds one record line of 2013 for `day`, written both as %03d and %02d; the hour and minute
// come from characters 0-1 and 3-4 of `clock`.
std::string Rec(int day, const char* clock) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "2013,%03d,01,%02d,%.2s,%.2s,30,CST,60.000,-0.012,45123,61234,09876,21.9,-12,0,"
                  "35,0,-5,18\r\n",
                  day, day, clock, clock + 3);
    return line;
}

std::vector<Day_Key> January(std::initializer_list<int> days) {
    std::vector<Day_Key> keys;
    for (int d : days)
        keys.push_back({2013, 1, static_cast<std::uint8_t>(d)});
    return keys;
}

// Says what it was told, in order, with the days each history held then.
struct Told : History_Reader::User {
    std::vector<std::string> Steps;
    std::vector<Day_Key> Look_Days, Look_Whole_Days;
    std::shared_ptr<History> Whole;
    std::vector<Day_Key> Whole_Days_Then;

    void First_Look(std::shared_ptr<const History> look) override {
        Steps.push_back("look");
        Look_Days = look->Days();
        Look_Whole_Days = look->Whole_Days();
    }
    void Whole_Read(const Refresh_Result&, const std::string& error) override {
        Steps.push_back(error.empty() ? "whole" : "whole, failed");
        Whole_Days_Then = Whole->Days();
    }
    Refresh_Result Refresh(History& whole) override {
        Steps.push_back("refresh");
        return whole.Refresh();
    }
};

TEST(History_Reader, Reads_The_Newest_Logs_First_Then_Every_Log_Then_Follows) {
    Temp_Dir dir;
    for (int day = 1; day <= 5; ++day) {
        char name[80];
        std::snprintf(name, sizeof name, "TAZEL_MORVISH_LOG_2013_%03d_Jan_%02d_09876_5994.txt", day,
                      day);
        dir.Write(name, Rec(day, "12:00"));
    }
    dir.Write(Running, Rec(6, "12:00"));
    Told told;
    History_Reader reader(dir.Path(), told);
    // Whole_Read reads Days() through this pointer, so it is set before the first Read.
    told.Whole = reader.Whole();

    const auto first = reader.Read();
    // The look's Refresh is called on it directly, not through the user, so only the whole read
    // shows as "refresh".
    EXPECT_EQ(told.Steps, (std::vector<std::string>{"look", "refresh", "whole"}));
    // Dated_Logs_First is three: the logs of days 3, 4 and 5, and the running log's day 6.
    EXPECT_EQ(told.Look_Days, January({3, 4, 5, 6}));
    // Older logs were left unread: the look's oldest day may lack records that they hold.
    EXPECT_EQ(told.Look_Whole_Days, January({4, 5, 6}));
    EXPECT_EQ(told.Whole_Days_Then, January({1, 2, 3, 4, 5, 6}));
    // Five dated records and the running one.
    EXPECT_EQ(first.Records_Added, 6);

    std::ofstream(dir / Running, std::ios::app) << Rec(6, "12:01");
    told.Steps.clear();
    const auto followed = reader.Read();
    EXPECT_EQ(told.Steps, (std::vector<std::string>{"refresh"}));
    EXPECT_EQ(followed.Records_Added, 1);
    EXPECT_EQ(reader.Whole()->Store().Record_Count(), 7);
}

TEST(History_Reader, A_Directory_Not_There_Is_Told_Once_And_Read_When_It_Comes) {
    Temp_Dir dir;
    Told told;
    History_Reader reader(dir / "not-yet", told);
    told.Whole = reader.Whole();

    EXPECT_THROW(reader.Read(), std::system_error);
    // The look fails first and is passed over without telling First_Look; the whole read then
    // fails through the user's Refresh, is told, and is thrown again.
    EXPECT_EQ(told.Steps, (std::vector<std::string>{"refresh", "whole, failed"}));

    std::filesystem::create_directory(dir / "not-yet");
    std::ofstream(dir / "not-yet" / Running) << Rec(6, "12:00");
    told.Steps.clear();
    EXPECT_EQ(reader.Read().Records_Added, 1);
    // The failed first call already set started_, so this one goes straight to a follow.
    EXPECT_EQ(told.Steps, (std::vector<std::string>{"refresh"}));
}

} // namespace
} // namespace tazel
