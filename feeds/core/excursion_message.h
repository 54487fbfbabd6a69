// Excursion events on PREFIX/excursion: one message when an event starts and one when it ends.
// The events are the history's own: the records the monitor wrote, read back by the history's
// reader and joined by its tracker, so a dashboard and the history never disagree on one.
#pragma once

#include "excursion_events.h"
#include "tick_outcome.h"

#include <optional>
#include <string>
#include <vector>

namespace tazel {

// {"event": "start" or "end", "side", "start", "end" (null while open), "minutes",
// "extreme_hz", "extreme_time", "event_type" (the same as "event")}.
std::string Excursion_Payload(const Excursion_Event& event, bool ended);

// What one update's record did to the events: the one it ended is told before the one it
// started, both with the event as it stands.
struct Excursion_Change {
    std::optional<Excursion_Event> Ended;
    std::optional<Excursion_Event> Started;
};

class Excursion_Follower {
public:
    // The records already in the running log, so that an event under way when the monitor
    // stopped goes on rather than starting again; nothing is told about them.
    void Prime(const std::vector<std::string>& log_lines);

    // What the record this update wrote changed; nothing when it wrote none.
    Excursion_Change After_Update(const Tick_Outcome& tick);

    // The event under way after the last record, if one is.
    const std::optional<Excursion_Event>& Open() const { return tracker_.Open(); }

private:
    Excursion_Tracker tracker_;
};

} // namespace tazel
