// Ten years of dated logs for the server's benchmarks, with one year of them and the running
// log alone: written once into the temporary directory (some 450 MB) and found there after.
#pragma once

#include "year_logs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tazel::bench {

namespace fs = std::filesystem;

inline constexpr int First_Year = 2013;
inline constexpr int Years = 10;
inline constexpr const char* Running = "Tazel_System_Conditions_Output.txt";
// The running log holds the last day; its page is the first a user opens.
inline constexpr const char* Last_Day = "2022-12-31";
inline constexpr const char* Written = "written";

struct Directories {
    fs::path Ten_Years, One_Year, Running_Only;
    std::vector<fs::path> Ten_Year_Files, One_Year_Files;
    std::int64_t Ten_Year_Bytes = 0, One_Year_Bytes = 0;
};

inline fs::path Cache_Root() {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / "tazel-morvish-bench-ten-years-1";
}

// Ten years of dated logs, the last day of them as the running log; one year of the same files
// (hard links) and the running log alone.
inline const Directories& The_Directories() {
    static const Directories* dirs = [] {
        auto* d = new Directories;
        const fs::path root = Cache_Root();
        d->Ten_Years = root / "ten-years";
        d->One_Year = root / "one-year";
        d->Running_Only = root / "running-only";
        if (!fs::exists(root / Written)) {
            fs::remove_all(root);
            for (const auto& dir : {d->Ten_Years, d->One_Year, d->Running_Only})
                fs::create_directories(dir);
            std::vector<fs::path> last_year;
            for (int year = First_Year; year < First_Year + Years; ++year)
                last_year = tazel::bench::Write_Year_Logs(d->Ten_Years, year);
            fs::rename(last_year.back(), d->Ten_Years / Running);
            last_year.back() = d->Ten_Years / Running;
            for (const auto& file : last_year)
                fs::create_hard_link(file, d->One_Year / file.filename());
            fs::create_hard_link(d->Ten_Years / Running, d->Running_Only / Running);
            std::ofstream(root / Written) << "complete\n";
        }
        auto list = [](const fs::path& dir, std::vector<fs::path>& files, std::int64_t& bytes) {
            for (const auto& entry : fs::directory_iterator(dir)) {
                files.push_back(entry.path());
                bytes += static_cast<std::int64_t>(entry.file_size());
            }
            std::sort(files.begin(), files.end());
        };
        list(d->Ten_Years, d->Ten_Year_Files, d->Ten_Year_Bytes);
        list(d->One_Year, d->One_Year_Files, d->One_Year_Bytes);
        return d;
    }();
    return *dirs;
}

#ifdef TAZEL_HISTORY_PROGRAM
// TAZEL_HISTORY_PROGRAM in the environment runs another build of the history instead (an
// earlier one, for figures before and after a change in one run).
inline std::string History_Program() {
    const char* other = std::getenv("TAZEL_HISTORY_PROGRAM");
    return other && *other ? other : TAZEL_HISTORY_PROGRAM;
}
#endif

} // namespace tazel::bench
