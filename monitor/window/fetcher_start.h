// Starting the fetcher from the monitor's tick, and hearing back why the last fetch failed.
#pragma once

#include "monitor.h"
#include "program_start.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tazel {

inline constexpr std::string_view Fetcher_Program_Name = "Tazel_Morvish_2";

// The fetchers this monitor started. Each runs with its standard error on a pipe that nothing
// waits on: the next tick reads what the last one said (its reason line and exit status) without
// blocking, so a fetch that failed is explained in that tick's failed-update reason. A fetcher
// still running when the monitor stops runs on and writes its web file; nothing here waits for
// one.
class Fetcher_Runs {
public:
    Fetcher_Runs(std::filesystem::path program_dir, std::filesystem::path work_dir);
    ~Fetcher_Runs();
    Fetcher_Runs(const Fetcher_Runs&) = delete;
    Fetcher_Runs& operator=(const Fetcher_Runs&) = delete;

    // Starts `program_dir`/Tazel_Morvish_2 without arguments in the working directory and
    // returns at once; throws a file error naming the full path when it cannot, which stops the
    // monitor.
    void Start();

    // What the fetcher started last has said so far: its reason ("connection refused by
    // 127.0.0.1:8080 (nothing listens there)"), how it ended when it gave none, that it is still
    // running; empty when it fetched a page, or when none was started in this run.
    std::string Last_Report();

private:
    struct Run;
    void Reap_Ended();

    std::filesystem::path program_dir_;
    std::filesystem::path work_dir_;
    std::vector<std::unique_ptr<Run>> runs_; // the last one is the latest
};

struct Fetcher_Hooks {
    Monitor::Fetcher_Starter Start;
    Monitor::Fetch_Reporter Last_Report;
};

// Both hooks share one Fetcher_Runs.
Fetcher_Hooks Make_Fetcher_Hooks(std::filesystem::path program_dir, std::filesystem::path work_dir);

// The starter alone, for whoever does not want the reports.
Monitor::Fetcher_Starter Make_Fetcher_Starter(std::filesystem::path program_dir,
                                              std::filesystem::path work_dir);

} // namespace tazel
