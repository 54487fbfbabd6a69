/*
 * Tests Web_Site against a running log written into a temporary directory: each test appends
 * records to the file, calls Follow to take them in, then calls Answer for a method and target and
 * checks the status, body or headers. The tests check that a day's answer changes after a follow
 * brings new records. They check that answers given during repeated follows end up matching a
 * fresh History's Day_Json. They also check which methods and targets get which status.
 */
#include "temp_dir.h"
#include "web_json.h"
#include "web_site.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace tazel {
namespace {

constexpr const char* Running = "Tazel_System_Conditions_Output.txt";

// One record line ending in CRLF, dated so that it falls on the day asked for as 2013-01-04. The
// clock's first two characters and the two after the colon become separate fields, so "14:05"
// gives "14" and "05".
std::string Rec(std::string_view clock, std::string_view freq) {
    return "2013,004,01,04," + std::string(clock.substr(0, 2)) + "," +
           std::string(clock.substr(3, 2)) + ",30,CST," + std::string(freq) +
           ",-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
}

TEST(Web_Site, A_Day_Answered_Again_After_A_Follow_Holds_The_New_Record) {
    testing::Temp_Dir dir;
    dir.Write(Running, Rec("14:00", "60.000"));
    Web_Site site(dir.Path(), std::nullopt);
    site.Follow();
    const auto before = site.Answer("GET", "/api/day/2013-01-04", std::nullopt);
    ASSERT_EQ(before.Status, 200);
    // Asking again without a follow gives the same body.
    EXPECT_EQ(site.Answer("GET", "/api/day/2013-01-04", std::nullopt).Body, before.Body);
    // Appended in binary mode so the CRLF reaches the file as written.
    std::ofstream(dir / Running, std::ios::binary | std::ios::app) << Rec("14:01", "59.912");
    site.Follow();
    const auto after = site.Answer("GET", "/api/day/2013-01-04", std::nullopt);
    EXPECT_NE(after.Body.find("\"frequency_hz\":\"59.912\""), std::string::npos) << after.Body;
    // A day asked for before it had records is found once it has.
    EXPECT_EQ(site.Answer("GET", "/api/day/2013-01-05", std::nullopt).Status, 404);
    // A record dated for the next day, so 2013-01-05 now has one.
    std::ofstream(dir / Running, std::ios::binary | std::ios::app)
        << "2013,005,01,05,00,00,30,CST,60.000,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
    site.Follow();
    EXPECT_EQ(site.Answer("GET", "/api/day/2013-01-05", std::nullopt).Status, 200);
}

// The day is made outside the history's lock and kept by the follow it was copied after: one
// made from a copy older than its stamp would be answered until the next record.
TEST(Web_Site, A_Day_Asked_For_While_The_Log_Is_Followed_Ends_As_The_Log_Does) {
    testing::Temp_Dir dir;
    dir.Write(Running, Rec("14:00", "60.000"));
    Web_Site site(dir.Path(), std::nullopt);
    site.Follow();
    std::atomic<bool> done = false;
    {
        std::vector<std::jthread> clients;
        for (int c = 0; c < 4; ++c)
            clients.emplace_back([&] {
                while (!done)
                    EXPECT_EQ(site.Answer("GET", "/api/day/2013-01-04", std::nullopt).Status, 200);
            });
        // While four clients keep asking, minutes 1 to 59 are appended and followed one at a time.
        // Minute 7 writes clock "14:07" and frequency "59.907", and each buffer has room for its
        // terminator.
        for (int minute = 1; minute < 60; ++minute) {
            char clock[6], freq[7];
            std::snprintf(clock, sizeof clock, "14:%02d", minute);
            std::snprintf(freq, sizeof freq, "59.9%02d", minute);
            std::ofstream(dir / Running, std::ios::binary | std::ios::app) << Rec(clock, freq);
            site.Follow();
        }
        // Set before the block ends, so each jthread's loop stops and its destructor can join it.
        done = true;
    }
    // A History read afresh from the same file gives the body the site should hold after the last
    // follow.
    History fresh(dir.Path());
    fresh.Refresh();
    EXPECT_EQ(site.Answer("GET", "/api/day/2013-01-04", std::nullopt).Body,
              Day_Json(fresh, {2013, 1, 4}).value());
}

TEST(Web_Site, Answers_Only_Get_And_Head_And_Always_With_The_Policy) {
    testing::Temp_Dir dir;
    Web_Site site(dir.Path(), std::nullopt);
    site.Follow();
    struct Case {
        std::string_view Method, Target;
        int Status;
    } cases[] = {
        {"GET", "/", 200},
        {"HEAD", "/metrics", 200},
        {"GET", "/api/live", 200},
        {"GET", "/api/day/2013-01-04", 404},
        {"POST", "/", 405},
        {"PUT", "/metrics", 405},
        {"OPTIONS", "/", 405},
        {"GET", "/nothing", 404},
        {"GET", "/day/2013-02-29", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Method) + " " + std::string(c.Target));
        const auto response = site.Answer(c.Method, c.Target, std::nullopt);
        EXPECT_EQ(response.Status, c.Status);
        bool policy = false, allow = false;
        for (const auto& [name, value] : response.Headers) {
            policy |= name == "Content-Security-Policy";
            allow |= name == "Allow" && value == "GET, HEAD";
        }
        EXPECT_TRUE(policy);
        // An Allow header of "GET, HEAD" is expected only with a 405, and the policy header is
        // expected on every answer.
        EXPECT_EQ(allow, c.Status == 405);
    }
}

} // namespace
} // namespace tazel
