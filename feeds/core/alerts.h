// When the desktop should alert: an excursion event starts (at most once per side within a
// hold-off of page minutes), updates keep failing and later come back, the page's timestamp
// stops moving. Only the decisions live here; the window's tray shows them.
#pragma once

#include "excursion_events.h"
#include "feed_settings.h"
#include "tick_outcome.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tazel {

struct Alert {
    std::string Title;
    std::string Text;
    // Updates coming back is good news, told as such; everything else is a warning.
    bool Good_News = false;

    bool operator==(const Alert&) const = default;
};

class Alert_Rules {
public:
    explicit Alert_Rules(const Alert_Settings& settings);

    // After each tick that returned normally; the page's health in its outcome tells how long
    // the page has stood still. `started` is the excursion event that began with this tick's
    // record, if one did.
    std::vector<Alert> After_Tick(const Tick_Outcome& tick,
                                  const std::optional<Excursion_Event>& started);

private:
    Alert_Settings settings_;
    std::array<std::optional<std::int64_t>, 2> last_alert_minute_; // by side
    int failed_in_row_ = 0;
    bool failing_told_ = false;
    int stale_updates_; // processed updates with one timestamp before the page is not moving
    bool stale_told_ = false;
};

} // namespace tazel
