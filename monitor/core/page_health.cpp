/*
 * Watches each processed page reading for three conditions: a timestamp that stops moving, labels
 * missing from the page, and readings no grid gives. For each condition it keeps the current
 * notice text and reports start or end notices only when that text changes. Stale_Timestamp counts
 * consecutive updates with the same timestamp and turns stale once the count reaches its limit.
 * Active rebuilds lines from the held texts, and State gathers the counter and the three flags.
 */
#include "page_health.h"

#include "numbers.h"
#include "page_scan.h"

namespace tazel {

namespace {

// Bit i of Labels_Found is set when label i was found. Each index below Reading_Count whose bit is
// clear adds that label's name, with the names joined by ", ".
std::string Missing_Labels(const Page_Reading& r) {
    std::string missing;
    for (int i = 0; i < Reading_Count; ++i) {
        if (r.Labels_Found & (1u << i))
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += Reading_Label(i);
    }
    return missing;
}

std::string Implausible(const Page_Reading& r) {
    std::string what;
    // Written as a negated range test, so a NaN frequency, which fails both comparisons, also
    // counts as implausible.
    if (!(r.FREQ >= 55.0f && r.FREQ <= 65.0f))
        what = "a frequency of " + Format_Single(r.FREQ) + " Hz, outside 55-65 Hz";
    // A missing label reads as 0, so a zero demand can come with a Labels_Missing notice.
    if (r.LOAD == 0.0f)
        what += std::string(what.empty() ? "" : " and ") + "a demand of 0 MW";
    return what;
}

// One notice's state: a change of its text starts it anew, so the line says what is wrong now.
void Follow(std::vector<Notice_Change>& changes, Notice_Kind kind, std::string& held,
            const std::string& now, const std::string& start, const std::string& end) {
    // Equal text means nothing changed. Empty to text gives a start. Text to empty gives an end.
    // One text to another gives only a new start, with no end in between.
    if (now == held)
        return;
    if (!held.empty() && now.empty())
        changes.push_back({kind, false, end});
    if (!now.empty())
        changes.push_back({kind, true, start});
    held = now;
}

} // namespace

// A new timestamp resets the count and clears staleness. Each repeat adds one, and staleness holds
// from the repeat that reaches updates_ until the timestamp changes. With updates_ at 3, the third
// identical call in a row after a change returns true.
bool Stale_Timestamp::Processed(const std::string& timestamp) {
    if (timestamp != last_) {
        last_ = timestamp;
        unchanged_ = 0;
        stale_ = false;
    } else if (++unchanged_ >= updates_) {
        stale_ = true;
    }
    return stale_;
}

std::vector<Notice_Change> Page_Health::After_Update(const Tick_Outcome& tick) {
    const Page_Reading& r = tick.Reading;
    std::vector<Notice_Change> changes;
    // Only a processed update says anything about the page: a failed one may not have read it.
    if (!tick.Processed)
        return changes;

    const std::string& time = tick.Page_Time;
    // The stale notice's held text is the page time, so Active can name the time the page stopped
    // at.
    const std::string stale = stale_.Processed(r.Reading_Text) ? time : std::string();
    Follow(changes, Notice_Kind::Stale_Source, stale_text_, stale,
           "notice: the page's timestamp has stood at " + time + " for " +
               std::to_string(Stale_Minutes) +
               " minutes of processed updates; its source may "
               "have stopped",
           "notice ended: the page's timestamp moves again (" + time + ")");

    const std::string missing = Missing_Labels(r);
    Follow(changes, Notice_Kind::Labels_Missing, missing_labels_, missing,
           "notice: not found on the page, so read as 0: " + missing +
               " (the page's layout may have changed)",
           "notice ended: the page gives all ten readings again");

    const std::string implausible = Implausible(r);
    Follow(changes, Notice_Kind::Implausible_Reading, implausible_, implausible,
           "notice: a reading no grid gives: " + implausible,
           "notice ended: the readings are plausible again");
    return changes;
}

std::vector<std::string> Page_Health::Active() const {
    std::vector<std::string> active;
    if (!stale_text_.empty())
        active.push_back("the page's timestamp has stood at " + stale_text_ + " for " +
                         std::to_string(Stale_Minutes) + " minutes or more");
    if (!missing_labels_.empty())
        active.push_back("not found on the page, read as 0: " + missing_labels_);
    if (!implausible_.empty())
        active.push_back("a reading no grid gives: " + implausible_);
    return active;
}

// Staleness is asked of the counter itself; the other two conditions are read from their held
// texts.
bool Page_Health::In_Force(Notice_Kind kind) const {
    switch (kind) {
    case Notice_Kind::Stale_Source:
        return stale_.Stale();
    case Notice_Kind::Labels_Missing:
        return !missing_labels_.empty();
    case Notice_Kind::Implausible_Reading:
        return !implausible_.empty();
    }
    // Reached only by a value outside the three listed kinds.
    return false;
}

Page_Health_State Page_Health::State() const {
    Page_Health_State state;
    // A snapshot for callers; nothing here changes the tracked state.
    state.Unchanged_Updates = stale_.Unchanged();
    state.Stale_Source = In_Force(Notice_Kind::Stale_Source);
    state.Labels_Missing = In_Force(Notice_Kind::Labels_Missing);
    state.Implausible_Reading = In_Force(Notice_Kind::Implausible_Reading);
    return state;
}

} // namespace tazel
