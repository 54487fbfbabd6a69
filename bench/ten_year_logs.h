// Ten years of dated logs (2013 to 2022, 3,652 days, 5.3 million records), the last day of them
// as the running log; one year of the same files (hard links, 2022) and the running log alone.
// They take a while to write and some 450 MB: written once into the temporary directory and
// found there by the next run of any benchmark that uses them.
#pragma once

#include "year_logs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tazel::bench {

struct Ten_Year_Directories {
    std::filesystem::path Ten_Years, One_Year, Running_Only;
    std::vector<std::filesystem::path> Ten_Year_Files, One_Year_Files;
    std::int64_t Ten_Year_Bytes = 0, One_Year_Bytes = 0;
};

inline const Ten_Year_Directories& The_Ten_Year_Directories() {
    namespace fs = std::filesystem;
    static const Ten_Year_Directories* dirs = [] {
        auto* d = new Ten_Year_Directories;
        const char* tmp = std::getenv("TMPDIR");
        const fs::path root =
            fs::path(tmp && *tmp ? tmp : "/tmp") / "tazel-morvish-bench-ten-years-1";
        constexpr const char* Running = "Tazel_System_Conditions_Output.txt";
        d->Ten_Years = root / "ten-years";
        d->One_Year = root / "one-year";
        d->Running_Only = root / "running-only";
        if (!fs::exists(root / "written")) {
            fs::remove_all(root);
            for (const auto& dir : {d->Ten_Years, d->One_Year, d->Running_Only})
                fs::create_directories(dir);
            std::vector<fs::path> last_year;
            for (int year = 2013; year < 2023; ++year)
                last_year = Write_Year_Logs(d->Ten_Years, year);
            fs::rename(last_year.back(), d->Ten_Years / Running);
            last_year.back() = d->Ten_Years / Running;
            for (const auto& file : last_year)
                fs::create_hard_link(file, d->One_Year / file.filename());
            fs::create_hard_link(d->Ten_Years / Running, d->Running_Only / Running);
            std::ofstream(root / "written") << "complete\n";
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

} // namespace tazel::bench
