// Everything the monitor's update cycle works on, from tick to tick. Plain C++: the window, the
// replay tool and the tests all drive the same cycle (update_cycle.h).
#pragma once

#include "exchange_store.h"
#include "form_model.h"
#include "monitor_state.h"
#include "page_reading.h"
#include "running_log.h"
#include "shown_readings.h"
#include "tick_outcome.h"
#include "work_files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace tazel {

struct Monitor {
    // Starts the fetcher and returns at once; throws Run_Time_Error when it cannot be started.
    using Fetcher_Starter = std::function<void()>;
    // Why the fetch started at the last tick brought no page, as the fetcher said it (its
    // reason, or how it ended); empty when it said nothing or nobody can tell.
    using Fetch_Reporter = std::function<std::string()>;

    Monitor(std::filesystem::path work_dir, Fetcher_Starter start_fetcher)
        : Work_Dir(std::move(work_dir)), Start_Fetcher(std::move(start_fetcher)),
          Exchange(std::make_unique<Disk_Exchange>(Work_Dir)) {}

    std::filesystem::path Work_Dir; // where every file of the monitor lives
    Fetcher_Starter Start_Fetcher;
    // Asked only when an update fails for want of a page; none in the replay, which fetches
    // nothing.
    Fetch_Reporter Last_Fetch_Report;
    // The URL file and the web file: the real files, unless a replay holds them in memory.
    std::unique_ptr<Exchange_Store> Exchange;

    Form1_Model Form;
    Monitor_State State;
    std::int16_t Restart_Done = 0;
    Running_Log Log;
    Page_Reading Reading; // the reading of the update under way
    Shown_Readings Shown; // the numbers the reading boxes show
    // What the tick under way has done so far; Timer1_Timer hands it back. Kept here so that a
    // tick stopped part way still tells what it did before the stop.
    Tick_Outcome Outcome;
    long long Ticks = 0; // run since the start

    // What this run has put in the working directory, for a replay's summary; the window shows
    // none of it.
    struct Written_Counts {
        long Records = 0;
        long Dated_Logs = 0;
        long Excursion_Files = 0; // the day's files and the snapshots
    };
    Written_Counts Written;
};

} // namespace tazel
