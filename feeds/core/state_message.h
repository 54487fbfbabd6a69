// The state message on PREFIX/state: after every update, the readings the window shows, the
// page's time, the failed-update count and how the update ended. The readings are described once,
// in State_Readings, which the message and Home Assistant's discovery configs both walk.
#pragma once

#include "excursion_events.h"
#include "page_health.h"
#include "page_reading.h"
#include "shown_readings.h"
#include "tick_outcome.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

struct State_Reading {
    std::string_view Key;   // in the state object, or in its group
    std::string_view Group; // empty, or the object that holds it ("dc_ties_mw")
    std::string_view Name;  // as a dashboard labels it
    std::string_view Unit;
    std::string_view Device_Class; // empty where none fits
    // Where the number comes from: the number a box of the window shows, or (for the DC ties,
    // which the window does not show) the update's reading.
    std::optional<Shown_Value> Shown_Readings::*Shown = nullptr;
    std::int16_t Page_Reading::*Tie = nullptr;
};

// In the order the state object writes them; a group's members stand together.
inline constexpr State_Reading State_Readings[] = {
    {"frequency_hz", "", "Frequency", "Hz", "frequency", &Shown_Readings::Freq},
    {"time_error_s", "", "Time error", "s", "", &Shown_Readings::Time_Error},
    {"demand_mw", "", "Demand", "MW", "power", &Shown_Readings::Load},
    {"capacity_mw", "", "Capacity", "MW", "power", &Shown_Readings::Capacity},
    {"wind_mw", "", "Wind", "MW", "power", &Shown_Readings::Wind},
    {"wind_percent", "", "Wind share", "%", "", &Shown_Readings::Wind_Percent},
    {"e", "dc_ties_mw", "DC tie E", "MW", "power", nullptr, &Page_Reading::DC_E},
    {"l", "dc_ties_mw", "DC tie L", "MW", "power", nullptr, &Page_Reading::DC_L},
    {"n", "dc_ties_mw", "DC tie N", "MW", "power", nullptr, &Page_Reading::DC_N},
    {"r", "dc_ties_mw", "DC tie R", "MW", "power", nullptr, &Page_Reading::DC_R},
    {"s", "dc_ties_mw", "DC tie S", "MW", "power", nullptr, &Page_Reading::DC_S},
    {"dc_net_mw", "", "Net DC", "MW", "power", &Shown_Readings::DC_Net},
};

// A box's text read back as the number it shows: "59.998", "-12", "21.9%" (the unit sign
// dropped). Nothing for a box that holds no number yet ("FREQ") or one that is not finite.
std::optional<nlohmann::ordered_json> Shown_Number(std::string_view text);

// The page's time as the history writes a record's time; nothing when the page's date or clock
// is not one (a month name not recognised).
std::optional<std::string> Page_Time_Iso(const Page_Reading& r);

// Follows the updates and writes each one's state message. After a failed update the readings
// of the last processed one stay, so a dashboard keeps its numbers while the status says why.
// A processed update is "stale" while the monitor's page health says the page has stopped.
class State_Message {
public:
    // The message for the update that just ended, from its outcome alone.
    std::string After_Update(const Tick_Outcome& tick);

    // The side of the excursion event under way, if one is, for the next message.
    void Set_Excursion(std::optional<Band_Side> side) { excursion_ = side; }

private:
    nlohmann::ordered_json readings_; // time, zone and the readings, as last processed
    std::optional<Band_Side> excursion_;
};

// A JSON value as one line, its text by json_text.h's rule: a page in another code page must
// neither stop a message nor lose its bytes.
std::string Json_Payload(const nlohmann::ordered_json& value);

} // namespace tazel
