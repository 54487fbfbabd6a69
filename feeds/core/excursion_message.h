// Excursion events on PREFIX/excursion: one message when an event starts and one when it ends.
// The events are the history's own: the records the monitor wrote, read back by the history's
// reader and joined by its tracker, so a dashboard and the history never disagree on one.
#pragma once

#include "excursion_events.h"
#include "monitor.h"

#include <string>
#include <vector>

namespace tazel {

// {"event": "start" or "end", "side", "start", "end" (null while open), "minutes",
// "extreme_hz", "extreme_time"}.
std::string Excursion_Payload(const Excursion_Event& event, bool ended);

class Excursion_Follower {
public:
    // The records already in the running log, so that an event under way when the monitor
    // stopped goes on rather than starting again; nothing is told about them.
    void Prime(const std::vector<std::string>& log_lines);

    // The step of the record this update wrote; an empty step when it wrote none.
    Excursion_Tracker::Step After_Update(const Monitor& m);

private:
    Excursion_Tracker tracker_;
};

} // namespace tazel
