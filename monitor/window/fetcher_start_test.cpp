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

} // namespace
} // namespace tazel
