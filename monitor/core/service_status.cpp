/*
 * Builds the short status line from a tick's outcome and the monitor's last page reading. The
 * failed-update count comes from the outcome, or from the status box's text when the outcome holds
 * no number.
 */
#include "service_status.h"

#include "report_line.h"

#include <cstdio>

namespace tazel {

namespace {

// Counted on the escaped text, before "..." is added.
constexpr std::size_t Longest_Reason = 200;

std::string Failed_Count(const std::string& count_text) {
    // Only the exact text "1" is singular, so "01" reads "01 failed updates".
    return count_text + (count_text == "1" ? " failed update" : " failed updates");
}

} // namespace

std::string Service_Status_Text(const Tick_Outcome& tick, const Monitor& m) {
    if (tick.Tick == 0)
        return "waiting for the first update";
    // The count as the box shows it, even when a user typed something else into it.
    const std::string failed = Failed_Count(
        tick.Failed_Updates ? std::to_string(*tick.Failed_Updates) : m.Form.SUCCESS_Textbox.Text);
    if (!tick.Processed) {
        std::string reason = Escape_Controls(tick.Reason);
        // A reason of 1000 characters keeps 200 and gains "...".
        if (reason.size() > Longest_Reason) {
            reason.resize(Longest_Reason);
            reason += "...";
        }
        return "failed: " + reason + ", " + failed;
    }
    const Page_Reading& r = m.Reading;
    // With no timestamp on the page, the line has no page part, for example "processed, 2 failed
    // updates".
    if (!r.Timestamp_Seen)
        return "processed, " + failed;
    char clock[32]; // room for any three 16-bit fields
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", r.IHOUR, r.IMIN, r.ISEC);
    std::string page = std::string("page ") + clock;
    if (!r.Zone_Text.empty()) {
        page += ' ';
        page += Escape_Controls(r.Zone_Text);
    }
    return "processed, " + page + ", " + failed;
}

} // namespace tazel
