// Everything the monitor's update cycle works on, and the tick itself. Plain C++: the window,
// the replay tool and the tests all drive the same cycle.
#pragma once

#include "form_model.h"
#include "monitor_state.h"
#include "page_reading.h"
#include "running_log.h"
#include "work_files.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace tazel {

struct Monitor {
    // Starts the fetcher and returns at once; throws Run_Time_Error when it cannot be started.
    using Fetcher_Starter = std::function<void()>;

    Monitor(std::filesystem::path work_dir, Fetcher_Starter start_fetcher)
        : Work_Dir(std::move(work_dir)), Start_Fetcher(std::move(start_fetcher)) {}

    std::filesystem::path Work_Dir; // where every file of the monitor lives
    Fetcher_Starter Start_Fetcher;

    Form1_Model Form;
    Monitor_State State;
    std::int16_t Restart_Done = 0;
    Running_Log Log;
    Page_Reading Reading; // the reading of the update under way

    // What this run has put in the working directory, for a replay's summary; the window shows
    // none of it.
    struct Written_Counts {
        long Records = 0;
        long Dated_Logs = 0;
        long Excursion_Files = 0; // the day's files and the snapshots
    };
    Written_Counts Written;
};

// One tick of the 30-second timer. Returns normally whether the update succeeded or failed;
// throws Run_Time_Error for a failure that must stop the program (the URL file, the merge or the
// web file cannot be written, the fetcher cannot be started, the failed-update count is not a
// number).
void Timer1_Timer(Monitor& m);

// Loads the web file into Tazel_Wind_File_Listbox and processes it; a file that cannot be
// loaded counts as a failed update of its own, after the processing of what was loaded.
void Read_Web_File(Monitor& m);

// Judges one update from the loaded lines: reads the page, and on a page with a timestamp runs
// the change of day and, once per new minute, the record with its extremes and excursions.
// Leaves the status box green, or red with the failed-update count raised and the reason kept;
// only a count that cannot be raised gets out, as a Run_Time_Error.
void Process_Web_File(Monitor& m);

} // namespace tazel
