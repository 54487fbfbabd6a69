// Starting the fetcher, against a stand-in program that records how it was started.
#include "fetcher_start.h"
#include "run_time_error.h"
#include "testing/qt_wait.h"
#include "testing/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace tazel {
namespace {

using namespace std::chrono_literals;

void Write_Program(const std::filesystem::path& dir, const std::string& body) {
    // A new file in the old one's place: a shell still reading the old one reads on unharmed.
    const auto program = dir / Fetcher_Program_Name;
    const auto next = dir / "next";
    std::ofstream(next) << body;
    std::filesystem::permissions(next, std::filesystem::perms::owner_all);
    std::filesystem::rename(next, program);
}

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
        const char* program = "#!/bin/sh\n"; // what comes before the body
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
        // Executable, yet not a program the system can start: the start fails after the check.
        {"not startable", "", "the fetcher could not be started: ", "no program, only text\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Temp_Dir program_dir;
        testing::Temp_Dir work_dir;
        Write_Program(program_dir.Path(), std::string(c.program) + c.script + "\n");
        Fetcher_Runs runs(program_dir.Path(), work_dir.Path());
        EXPECT_EQ(runs.Last_Report(), "") << "none started yet";
        runs.Start();
        // What the fetcher says reaches the monitor through the event loop, as between ticks.
        // Long enough for a shell to run its line; the sleeper is still asleep.
        // A report ending in ": " is followed by the system's words.
        const std::string_view expected = c.report;
        const auto matches = [&](const std::string& report) {
            return expected.ends_with(": ")
                       ? report.starts_with(expected) && report.size() > expected.size()
                       : report == expected;
        };
        testing::Qt_Wait_Until([&] { return matches(runs.Last_Report()); }, 2s);
        const std::string report = runs.Last_Report();
        EXPECT_TRUE(matches(report)) << report;
    }
}

// Only the fetcher started last speaks for the next tick, even when one started before it ends
// later with a reason; and the time the last one to finish took is kept for the metrics.
TEST(Fetcher_Start, TheLatestFetcherSpeaksAndTheLastToFinishGivesTheDuration) {
    testing::Temp_Dir program_dir;
    testing::Temp_Dir work_dir;
    Fetcher_Runs runs(program_dir.Path(), work_dir.Path());
    EXPECT_FALSE(runs.Last_Duration()) << "none has finished";
    Write_Program(
        program_dir.Path(),
        "#!/bin/sh\n: > started\nsleep 0.5\necho 'Tazel_Morvish_2: the slow one' >&2\nexit 1\n");
    runs.Start();
    // Its file is read at its exec, which comes after the start returns.
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return work_dir.Exists("started"); }, 5s));
    Write_Program(program_dir.Path(), "#!/bin/sh\nsleep 0.2\nexit 0\n");
    runs.Start();
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return runs.Last_Duration().has_value(); }, 5s));
    EXPECT_EQ(runs.Last_Report(), "");
    EXPECT_GE(*runs.Last_Duration(), 0.2) << "the quick one slept that long";
    const double quick = *runs.Last_Duration();
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return *runs.Last_Duration() != quick; }, 5s))
        << "the slow one's end was not seen";
    EXPECT_GE(*runs.Last_Duration(), 0.5);
    EXPECT_EQ(runs.Last_Report(), "") << "an older fetcher spoke for the latest";
}

// A fetcher still running when the monitor lets go of its fetchers runs on and writes its file.
TEST(Fetcher_Start, AFetcherStillRunningAtTheEndRunsOn) {
    testing::Temp_Dir program_dir;
    testing::Temp_Dir work_dir;
    Write_Program(program_dir.Path(), "#!/bin/sh\nsleep 0.5\necho done > finished.txt\n");
    {
        Fetcher_Runs runs(program_dir.Path(), work_dir.Path());
        runs.Start();
    }
    for (int i = 0; i < 100 && work_dir.Read("finished.txt").empty(); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(work_dir.Read("finished.txt"), "done\n") << "the fetcher was ended with the monitor";
}

} // namespace
} // namespace tazel
