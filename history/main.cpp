// Tazel_Morvish_History: what the monitor recorded in a working directory, as charts, events
// and summaries, or as exports written without a window. This program links no Qt: the exports
// and the web view start without loading a toolkit, which took a third of a year's export. The
// window and what Qt draws are the window's program's, beside this one, which this becomes.
#include "history_run.h"
#include "program_beside.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return tazel::Run_History_Command(argc, argv, {}, [&](const tazel::History_Options&) {
        return tazel::Become_Program_Beside("Tazel_Morvish_History_Window", {argv, argv + argc},
                                            "Tazel_Morvish_History", std::cerr);
    });
}
