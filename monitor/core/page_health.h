// What the monitor notices about the page besides failed updates: a source that stopped
// moving, a page whose layout seems to have changed, readings no grid gives. Notices never count
// as failed updates, so the count keeps its meaning; each is told once when it starts and once
// when it ends.
#pragma once

#include "page_reading.h"
#include "tick_interval.h"
#include "tick_outcome.h"

#include <string>
#include <vector>

namespace tazel {

// Whether the page's timestamp has stood still for a given time of processed updates, counted
// in ticks of the monitor's timer; updates that failed in between do not count.
class Stale_Timestamp {
public:
    explicit Stale_Timestamp(int minutes) : updates_(Ticks_In(minutes)) {}
    // After each processed update with its timestamp text; true while the timestamp has stood
    // still for at least the given time.
    bool Processed(const std::string& timestamp);
    bool Stale() const { return stale_; }
    // Processed updates since the timestamp last changed.
    int Unchanged() const { return unchanged_; }

private:
    int updates_;
    std::string last_;
    int unchanged_ = 0; // processed updates since the timestamp last changed
    bool stale_ = false;
};

enum class Notice_Kind { Stale_Source, Labels_Missing, Implausible_Reading };

struct Notice_Change {
    Notice_Kind Kind;
    bool Started; // false: it ended
    std::string Text;
};

class Page_Health {
public:
    static constexpr int Stale_Minutes = 5;

    // After each tick that returned normally, with its outcome (and the reading in it); gives
    // the notices that started or ended with it.
    std::vector<Notice_Change> After_Update(const Tick_Outcome& tick);
    // The notices in force, one text each, for the status box's tooltip.
    std::vector<std::string> Active() const;
    // Whether the notice of this kind is in force now.
    bool In_Force(Notice_Kind kind) const;
    // The health as it stands, for the tick's outcome.
    Page_Health_State State() const;

private:
    Stale_Timestamp stale_{Stale_Minutes};
    std::string stale_text_;
    std::string missing_labels_; // empty while every label is found
    std::string implausible_;    // empty while the readings are plausible
};

} // namespace tazel
