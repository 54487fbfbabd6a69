/*
 * Runs one update under Tick_Runner. A stopping Run_Time_Error becomes the outcome's Stopped. Page
 * health follows only ticks that did not stop, and every listener then receives the outcome with
 * its notice changes.
 */
#include "tick_runner.h"

#include "run_time_error.h"
#include "update_cycle.h"

namespace tazel {

Tick_Outcome Tick_Runner::Run() {
    Tick_Outcome outcome;
    try {
        outcome = Timer1_Timer(m_);
    } catch (const Run_Time_Error& e) {
        // What the tick had recorded before the failure is kept, with the stop message added.
        outcome = m_.Outcome;
        outcome.Stopped = e.what();
    }
    std::vector<Notice_Change> notices;
    if (!outcome.Stopped)
        notices = health_.After_Update(outcome);
    // After a stop, this is the health as it stood before the tick.
    outcome.Health = health_.State();
    for (const auto& listener : listeners_)
        listener(outcome, notices);
    return outcome;
}

} // namespace tazel
