// Starting the fetcher, against a stand-in program that records how it was started.
#include "fetcher_start.h"
#include "run_time_error.h"
#include "testing/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace tazel {
namespace {

void Place_Program(const std::filesystem::path& dir, std::filesystem::perms perms) {
    const auto program = dir / Fetcher_Program_Name;
    std::ofstream(program) << "#!/bin/sh\nsleep 1\necho \"$#\" > started.txt\n";
    std::filesystem::permissions(program, perms);
}

TEST(Fetcher_Start, StartsTheProgramBesideTheMonitorInTheWorkDirWithoutWaiting) {
    testing::Temp_Dir program_dir;
    testing::Temp_Dir work_dir;
    Place_Program(program_dir.Path(), std::filesystem::perms::owner_all);
    const auto start = Make_Fetcher_Starter(program_dir.Path(), work_dir.Path());

    start();
    EXPECT_FALSE(work_dir.Exists("started.txt")) << "the start waited for the program";
    for (int i = 0; i < 100 && work_dir.Read("started.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(work_dir.Read("started.txt"), "0\n") << "started elsewhere or with arguments";
}

TEST(Fetcher_Start, AProgramThatCannotRunStopsTheMonitorWithItsPath) {
    namespace fs = std::filesystem;
    using Place = void (*)(const fs::path& program_dir, const fs::path& work_dir);
    struct Case {
        const char* name;
        Place place;
    } cases[] = {
        {"missing, though the work dir has one",
         [](const fs::path&, const fs::path& work) { Place_Program(work, fs::perms::owner_all); }},
        {"not executable",
         [](const fs::path& program, const fs::path&) {
             Place_Program(program, fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"a directory",
         [](const fs::path& program, const fs::path&) {
             fs::create_directory(program / Fetcher_Program_Name);
         }},
    };
    for (const auto& c : cases) {
        testing::Temp_Dir program_dir;
        testing::Temp_Dir work_dir;
        c.place(program_dir.Path(), work_dir.Path());
        const std::string path = (program_dir / Fetcher_Program_Name).string();
        try {
            Make_Fetcher_Starter(program_dir.Path(), work_dir.Path())();
            ADD_FAILURE() << c.name << ": started";
        } catch (const Run_Time_Error& e) {
            EXPECT_EQ(e.Kind(), Failure_Kind::File_Error) << c.name;
            EXPECT_NE(std::string(e.what()).find("cannot start " + path + ": "), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// What the last fetcher said reaches the next tick: its reason line, else how it ended.
TEST(Fetcher_Start, TheLastFetcherReportsWhyItBroughtNoPage) {
    struct Case {
        const char* name;
        const char* script; // the stand-in fetcher's body
        const char* report;
    } cases[] = {
        {"a page", "exit 0", ""},
        {"its reason, after other lines",
         "echo 'QStandardPaths: noise' >&2; echo 'Tazel_Morvish_2: HTTP 404 Not Found from u' >&2;"
         " exit 3",
         "HTTP 404 Not Found from u"},
        {"the last of two reasons",
         "echo 'Tazel_Morvish_2: first' >&2; echo 'Tazel_Morvish_2: second' >&2; exit 1", "second"},
        {"no reason", "exit 1", "the fetcher ended with status 1 and gave no reason"},
        {"a signal", "kill -9 $$", "the fetcher was ended by signal 9 (Killed)"},
        {"still running", "sleep 5", "the fetcher started at the last tick is still running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Temp_Dir program_dir;
        testing::Temp_Dir work_dir;
        const auto program = program_dir / Fetcher_Program_Name;
        std::ofstream(program) << "#!/bin/sh\n" << c.script << "\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        Fetcher_Runs runs(program_dir.Path(), work_dir.Path());
        EXPECT_EQ(runs.Last_Report(), "") << "none started yet";
        runs.Start();
        // Long enough for a shell to run its line; the sleeper is still asleep.
        std::string report = runs.Last_Report();
        for (int i = 0; i < 100 && report != c.report; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            report = runs.Last_Report();
        }
        EXPECT_EQ(report, c.report);
    }
}

} // namespace
} // namespace tazel
