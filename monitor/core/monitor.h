// Everything the monitor's update cycle works on, and the tick itself. Plain C++: the window,
// the replay tool and the tests all drive the same cycle.
#pragma once

#include "form_model.h"
#include "monitor_state.h"
#include "page_reading.h"
#include "running_log.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace tazel {

inline constexpr std::string_view Running_Log_Name = "Tazel_System_Conditions_Output.txt";
inline constexpr std::string_view Merge_File_Name = "Tazel_System_Conditions_Output_Temp.txt";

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
};

// One tick of the 30-second timer. Returns normally whether the update succeeded or failed;
// throws Run_Time_Error for a failure that must stop the program (the URL file, the merge or the
// web file cannot be written, the fetcher cannot be started, the failed-update count is not a
// number).
void Timer1_Timer(Monitor& m);

// Loads the web file into Tazel_Wind_File_Listbox and processes it.
void Read_Web_File(Monitor& m);
void Process_Web_File(Monitor& m);

// The path of a file of the working directory. Throws a file error for a name that could
// reach outside it (a separator, "..", a control character), as for any name that cannot be
// opened: parts of some names come from the page.
std::filesystem::path Work_File(const Monitor& m, std::string_view name);

} // namespace tazel
