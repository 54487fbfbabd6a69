// What one tick of the update cycle did, as plain data: whoever follows the ticks (the window,
// the feeds, the notices, the replay's output and summary) reads this, never a box's colour or
// text. Copied freely; nothing in it points into the monitor.
#pragma once

#include "page_reading.h"
#include "shown_readings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tazel {

// Why an update failed, in a few fixed classes that a count can be kept of; Reason keeps the
// whole story. None for a processed update.
enum class Failure_Class { None, No_Page, Fetch_Failed, Page_Unreadable, Labels_Missing, Other };

// The page's health as the monitor judged it once this tick was over. Only a processed update
// says anything about the page, so after any other the health stays as it was.
struct Page_Health_State {
    // Processed updates since the page's timestamp last changed: 0 on the one that changed it.
    // A follower with a limit of its own (the desktop's alert) measures it against this count.
    int Unchanged_Updates = 0;
    // The notices in force. Stale_Source: the timestamp has stood still for the monitor's stale
    // limit, the one judgement of staleness every follower reports.
    bool Stale_Source = false;
    bool Labels_Missing = false;
    bool Implausible_Reading = false;
};

struct Tick_Outcome {
    // The ticks run since the start, this one included: the number the standard error's lines
    // give.
    long long Tick = 0;

    // True when the update was processed (the status box green); false when it failed, and
    // then Reason says why, as the status box's tooltip does.
    bool Processed = false;
    std::string Reason;
    Failure_Class Failure = Failure_Class::None;

    // The record line written to the running log by this tick, when one was. A failed update
    // can still have written one: a web file that broke off midway is processed as far as it
    // was read, and counted as failed.
    bool Record_Written = false;
    std::string Record;

    // A new logging day began with this tick (the first one included): the running log went
    // to its dated log, or the monitor's first day started.
    bool Day_Changed = false;

    // The page's timestamp as it stood on the page ("Jan 04 2013 14:05:30 CST"), when this
    // tick read one; empty otherwise.
    std::string Page_Time;

    // The failed-update count after the tick, as the status box shows it; nothing when the box
    // holds no whole number (a user may type anything into it).
    std::optional<std::int64_t> Failed_Updates;

    // The message of a failure that stopped the program; the monitor ends after such a tick.
    std::optional<std::string> Stopped;

    // The numbers the window's reading boxes show as the tick left them: after a failed update,
    // still those of an earlier one.
    Shown_Readings Shown;
    // What the tick read from the page, as far as it got: a follower trusts it only when the
    // update was processed.
    Page_Reading Reading;
    // Filled by the tick runner, which keeps the page's health from tick to tick; a tick run
    // without one leaves it at its start.
    Page_Health_State Health;
};

} // namespace tazel
