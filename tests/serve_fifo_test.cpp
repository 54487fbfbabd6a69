// The web view over a directory whose running log is a FIFO, from the start and swapped in
// while it runs: the FIFO is named once and passed over, every request is still answered, and
// SIGTERM ends the server within 2 s. A FIFO read like a file would hold the reading thread,
// and the history's lock with it, until a writer came.
#include "child_process.h"
#include "http_client.h"
#include "log_names.h"
#include "temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace tazel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Child;
using testing::Http_Get;
using testing::Temp_Dir;
namespace fs = std::filesystem;

const char* Records =
    "2013,004,01,04,14,01,30,CST,60.000,0.001,45123,61234,09876,21.9,1,2,3,4,5,15\r\n"
    "2013,004,01,04,14,02,30,CST,59.940,0.001,45123,61234,09876,21.9,1,2,3,4,5,15\r\n";

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

struct Start_Case {
    const char* Name;
    bool Fifo_From_The_Start;
};

TEST(Serve_Fifo, AnswersAndEndsOnSigtermWithAFifoAsTheRunningLog) {
    for (const Start_Case c : {Start_Case{"a FIFO from the start", true},
                               Start_Case{"a FIFO swapped in while serving", false}}) {
        SCOPED_TRACE(c.Name);
        Temp_Dir dir;
        std::ofstream(dir.Path() / "TAZEL_MORVISH_LOG_2013_004_Jan_04_09876_5994.txt",
                      std::ios::binary)
            << Records;
        const fs::path running = dir.Path() / Running_Log_Name;
        if (c.Fifo_From_The_Start)
            ASSERT_EQ(::mkfifo(running.c_str(), 0600), 0);
        else
            std::ofstream(running, std::ios::binary) << Records;
        const fs::path errors = dir.Path() / "errors.txt";
        Child server({TAZEL_HISTORY_PROGRAM, dir.Path().string(), "--serve", "127.0.0.1:0"},
                     Child::Options{.pipe_stdout = true,
                                    .stderr_file = errors,
                                    .environment = {"QT_QPA_PLATFORM=", "DISPLAY="}});
        const auto line = server.Read_Line(Clock::now() + std::chrono::seconds(10));
        ASSERT_TRUE(line);
        const int port = std::stoi(*line);
        if (!c.Fifo_From_The_Start) {
            ASSERT_EQ(Http_Get(port, "/api/day/2013-01-04").Status, 200);
            fs::remove(running);
            ASSERT_EQ(::mkfifo(running.c_str(), 0600), 0);
        }
        // Past the server's next look at the logs, which comes every second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (const char* target : {"/api/days", "/api/day/2013-01-04", "/metrics"}) {
            const auto asked = Clock::now();
            EXPECT_EQ(Http_Get(port, target).Status, 200) << target;
            EXPECT_LT(Since(asked), std::chrono::seconds(2)) << target;
        }
        const auto asked = Clock::now();
        server.Signal(SIGTERM);
        EXPECT_TRUE(server.Wait_Until(asked + std::chrono::seconds(2)));
        EXPECT_LT(Since(asked), std::chrono::seconds(2));
        if (server.Wait_Until(Clock::now()) == std::nullopt)
            server.Kill();
        std::ifstream in(errors);
        const std::string said((std::istreambuf_iterator<char>(in)), {});
        // Named once, however many times the logs were looked at.
        const std::string named = "skipped '" + std::string(Running_Log_Name) + "'";
        EXPECT_NE(said.find(named), std::string::npos) << said;
        EXPECT_EQ(said.find(named), said.rfind(named)) << said;
    }
}

} // namespace
} // namespace tazel
