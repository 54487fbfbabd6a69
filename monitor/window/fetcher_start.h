// Starting the fetcher from the monitor's tick, and hearing back why the last fetch failed.
#pragma once

#include "monitor.h"
#include "program_start.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QProcess;

namespace tazel {

inline constexpr std::string_view Fetcher_Program_Name = "Tazel_Morvish_2";

// The fetchers this monitor started, each a QProcess with its standard error on the process's
// channel. What a fetcher says and how it ends arrive through the event loop, which runs between
// ticks: the next tick reads what the last one said (its reason line and exit status) without
// waiting, so a fetch that failed is explained in that tick's failed-update reason. A fetcher
// still running when the monitor stops runs on and writes its web file; nothing here waits for
// one, nor ends it.
class Fetcher_Runs {
public:
    Fetcher_Runs(std::filesystem::path program_dir, std::filesystem::path work_dir);
    ~Fetcher_Runs();
    Fetcher_Runs(const Fetcher_Runs&) = delete;
    Fetcher_Runs& operator=(const Fetcher_Runs&) = delete;

    // Starts `program_dir`/Tazel_Morvish_2 without arguments in the working directory and
    // returns at once; throws a file error naming the full path when the file is missing or is
    // not an executable file, which stops the monitor. A start that fails after that is said by
    // Last_Report.
    void Start();

    // What the fetcher started last has said so far: its reason ("connection refused by
    // 127.0.0.1:8080 (nothing listens there)"), how it ended when it gave none, that it could
    // not be started, that it is still running; empty when it fetched a page, or when none was
    // started in this run.
    std::string Last_Report() const;

    // Seconds from the start of the fetcher that finished last to its end, whatever it brought;
    // none until one has finished.
    std::optional<double> Last_Duration() const { return last_duration_; }

private:
    struct Run;
    struct Running {
        QProcess* Process; // deleted once it ends; let go, not ended, with this object
        std::shared_ptr<Run> State;
    };
    void Ended(QProcess* process);

    std::filesystem::path program_dir_;
    std::filesystem::path work_dir_;
    std::vector<Running> running_;
    std::shared_ptr<Run> latest_;
    std::optional<double> last_duration_;
};

struct Fetcher_Hooks {
    Monitor::Fetcher_Starter Start;
    Monitor::Fetch_Reporter Last_Report;
    std::function<std::optional<double>()> Last_Duration;
};

// The hooks share one Fetcher_Runs.
Fetcher_Hooks Make_Fetcher_Hooks(std::filesystem::path program_dir, std::filesystem::path work_dir);

// The starter alone, for whoever does not want the reports.
Monitor::Fetcher_Starter Make_Fetcher_Starter(std::filesystem::path program_dir,
                                              std::filesystem::path work_dir);

} // namespace tazel
