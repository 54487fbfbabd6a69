#include "alerts.h"

#include "frequency_band.h"
#include "record_time.h"
#include "tick_interval.h"

namespace tazel {

Alert_Rules::Alert_Rules(const Alert_Settings& settings)
    : settings_(settings), stale_updates_(Ticks_In(settings.Stale_Minutes)) {}

std::vector<Alert> Alert_Rules::After_Tick(const Tick_Outcome& tick,
                                           const std::optional<Excursion_Event>& started) {
    std::vector<Alert> alerts;

    if (started) {
        auto& last = last_alert_minute_[static_cast<size_t>(started->Side)];
        // Page minutes, not the machine's clock: a replayed or delayed page holds off as the
        // grid's own time passes. A page clock that went back starts afresh.
        const std::int64_t minute = started->First_Minute;
        if (!last || minute < *last || minute - *last >= settings_.Excursion_Holdoff_Minutes) {
            last = minute;
            const bool low = started->Side == Band_Side::Low;
            alerts.push_back(
                {low ? "Grid frequency below the band" : "Grid frequency above the band",
                 // The page's own clock, as a person reads it: "14:05 CST".
                 started->Extreme_Text + " Hz at " + Clock_Text(started->First) + " " +
                     started->First.Zone +
                     (low ? ", at or below " + Band_Limit_Text(Band_Low_Hz) + " Hz"
                          : ", at or above " + Band_Limit_Text(Band_High_Hz) + " Hz")});
        }
    }

    if (!tick.Processed) {
        if (++failed_in_row_ == settings_.Failed_Ticks) {
            failing_told_ = true;
            alerts.push_back(
                {"Updates failing", std::to_string(failed_in_row_) +
                                        " updates in a row have failed; the last: " + tick.Reason});
        }
        return alerts;
    }
    if (failing_told_)
        alerts.push_back({"Updates processed again",
                          "after " + std::to_string(failed_in_row_) + " failed in a row", true});
    failed_in_row_ = 0;
    failing_told_ = false;

    // The monitor's count, against the user's limit: the page is judged to stand still in one
    // place, however many limits it is measured against.
    const bool stale = tick.Health.Unchanged_Updates >= stale_updates_;
    if (stale && !stale_told_)
        alerts.push_back({"Page not moving", "the page's timestamp has stood at " + tick.Page_Time +
                                                 " for " + std::to_string(settings_.Stale_Minutes) +
                                                 " minutes of processed updates"});
    stale_told_ = stale;
    return alerts;
}

} // namespace tazel
