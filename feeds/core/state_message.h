// The state message on PREFIX/state: after every update, the readings the window shows, the
// page's time, the failed-update count and how the update ended. The message and Home Assistant's
// discovery configs both walk the table of the readings, with State_Sources beside it.
#pragma once

#include "excursion_events.h"
#include "page_health.h"
#include "page_reading.h"
#include "record_readings.h"
#include "shown_readings.h"
#include "tick_outcome.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

// What the monitor adds to each reading of the table.
struct State_Source {
    Record_Field Field;
    std::string_view Device_Class; // Home Assistant's; empty where none fits
    // Where the number comes from: the number a box of the window shows, or (for the DC ties,
    // which the window does not show) the update's reading.
    std::optional<Shown_Value> Shown_Readings::*Shown = nullptr;
    std::int16_t Page_Reading::*Tie = nullptr;
};

// One for each reading, in the table's order, which the state object writes them in.
inline constexpr std::array<State_Source, Record_Readings.size()> State_Sources{{
    {Record_Field::Frequency, "frequency", &Shown_Readings::Freq},
    {Record_Field::Time_Error, "", &Shown_Readings::Time_Error},
    {Record_Field::Demand, "power", &Shown_Readings::Load},
    {Record_Field::Capacity, "power", &Shown_Readings::Capacity},
    {Record_Field::Wind, "power", &Shown_Readings::Wind},
    {Record_Field::Wind_Percent, "", &Shown_Readings::Wind_Percent},
    {Record_Field::DC_E, "power", nullptr, &Page_Reading::DC_E},
    {Record_Field::DC_L, "power", nullptr, &Page_Reading::DC_L},
    {Record_Field::DC_N, "power", nullptr, &Page_Reading::DC_N},
    {Record_Field::DC_R, "power", nullptr, &Page_Reading::DC_R},
    {Record_Field::DC_S, "power", nullptr, &Page_Reading::DC_S},
    {Record_Field::DC_Net, "power", &Shown_Readings::DC_Net},
}};
static_assert(In_Reading_Order(State_Sources, true));

// A reading's key in the state object, or in its group's object there.
constexpr std::string_view State_Key(const Record_Reading& reading) {
    return reading.Group.empty() ? reading.Key : reading.Tie;
}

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
