// The update cycle: one tick of the monitor's timer and the steps it runs.
#pragma once

#include "monitor.h"
#include "tick_outcome.h"

namespace tazel {

// One tick of the 30-second timer; returns what it did, whether the update succeeded or failed.
// Throws Run_Time_Error for a failure that must stop the program (the URL file, the merge or the
// web file cannot be written, the fetcher cannot be started, the failed-update count is not a
// number); m.Outcome then holds what the tick did before it stopped.
Tick_Outcome Timer1_Timer(Monitor& m);

// Loads the web file into Tazel_Wind_File_Listbox and processes it; a file that cannot be
// loaded counts as a failed update of its own, after the processing of what was loaded.
void Read_Web_File(Monitor& m);

// Judges one update from the loaded lines: reads the page, and on a page with a timestamp runs
// the change of day and, once per new minute, the record with its extremes and excursions.
// Leaves the status box green, or red with the failed-update count raised and the reason kept;
// only a count that cannot be raised gets out, as a Run_Time_Error.
void Process_Web_File(Monitor& m);

} // namespace tazel
