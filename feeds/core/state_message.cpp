/*
 * Builds the state message as JSON and writes it as a payload. Readings walks Record_Readings and
 * State_Sources in step, taking each value either from a shown box or from a DC tie field of the
 * page's reading. Grouped readings are nested in their group's object. After_Update keeps the last
 * processed readings across failed updates and adds the count, status, reason, page time and
 * excursion side. Json_Payload then prints the result, with every string passed through
 * Append_Json_Text.
 */
#include "state_message.h"

#include "json_text.h"
#include "record_time.h"

#include <variant>

namespace tazel {

namespace {

using Json = nlohmann::ordered_json;

// The lambda turns whichever alternative the variant holds into a JSON number, so an integer box
// stays 45123 and a fractional one stays 59.998.
Json As_Json(const Shown_Value& number) {
    return std::visit([](auto value) { return Json(value); }, number);
}

Json Readings(const Tick_Outcome& tick) {
    const Page_Reading& r = tick.Reading;
    Json readings = Json::object();
    // An unrecognised month gives no time, so "time" becomes null while "zone" still carries the
    // page's text.
    const auto time = Page_Time_Iso(r);
    readings["time"] = time ? Json(*time) : Json(nullptr);
    readings["zone"] = r.Zone_Text;
    for (size_t i = 0; i < Record_Readings.size(); ++i) {
        const Record_Reading& reading = Record_Readings[i];
        const State_Source& source = State_Sources[i];
        // Indexing by the group name creates its object on first use, so the five DC ties collect
        // under "dc_ties_mw"; ordered_json keeps insertion order, so the table's order is the
        // message's order.
        Json& into = reading.Group.empty() ? readings : readings[std::string(reading.Group)];
        Json value = nullptr;
        // A source with a box pointer takes that box's number and stays null while the box holds
        // none; otherwise the Tie pointer-to-member reads the raw int16 from the reading.
        if (source.Shown) {
            if (const auto& number = tick.Shown.*source.Shown)
                value = As_Json(*number);
        } else {
            value = r.*source.Tie;
        }
        into[std::string(State_Key(reading))] = std::move(value);
    }
    return readings;
}

// Before the first processed update there are no readings yet: every one is null.
Json No_Readings() {
    // The same keys and nesting as Readings, so a dashboard sees the same shape before the first
    // processed update.
    Json readings = Json::object();
    readings["time"] = nullptr;
    readings["zone"] = nullptr;
    for (const auto& reading : Record_Readings) {
        Json& into = reading.Group.empty() ? readings : readings[std::string(reading.Group)];
        into[std::string(State_Key(reading))] = nullptr;
    }
    return readings;
}

} // namespace

std::optional<nlohmann::ordered_json> Shown_Number(std::string_view text) {
    const auto number = Number_Shown(text);
    return number ? std::optional<Json>(As_Json(*number)) : std::nullopt;
}

std::optional<std::string> Page_Time_Iso(const Page_Reading& r) {
    // The clock fields are range-checked before the uint8_t casts below, where a negative or
    // oversized int would otherwise wrap; the date itself is left to Is_Calendar_Date.
    if (!Is_Calendar_Date(r.IYEAR, r.IMONTH, r.IDOM) || r.IHOUR < 0 || r.IHOUR > 23 || r.IMIN < 0 ||
        r.IMIN > 59 || r.ISEC < 0 || r.ISEC > 59)
        return std::nullopt;
    Record_Time time;
    time.Year = r.IYEAR;
    time.Month = static_cast<std::uint8_t>(r.IMONTH);
    time.Day = static_cast<std::uint8_t>(r.IDOM);
    time.Hour = static_cast<std::uint8_t>(r.IHOUR);
    time.Minute = static_cast<std::uint8_t>(r.IMIN);
    time.Second = static_cast<std::uint8_t>(r.ISEC);
    time.Zone = r.Zone_Text;
    return Iso_8601_Time(time);
}

std::string State_Message::After_Update(const Tick_Outcome& tick) {
    // A processed update replaces the readings; a failed one keeps the last, and only before any
    // processed update are they filled with nulls, so readings_ is never null after the first
    // call.
    const bool processed = tick.Processed;
    if (processed)
        readings_ = Readings(tick);
    else if (readings_.is_null())
        readings_ = No_Readings();

    // Staleness is read only on a processed update; a failed one reports "failed" even while the
    // health is still stale.
    const bool stale = processed && tick.Health.Stale_Source;

    Json message = readings_;
    // A user may have typed something other than a count into the box.
    message["failed_updates"] = tick.Failed_Updates ? Json(*tick.Failed_Updates) : Json(nullptr);
    message["status"] = !processed ? "failed" : stale ? "stale" : "processed";
    message["reason"] =
        !processed ? Json(tick.Reason)
        : stale    ? Json("the page's timestamp has stood at " + tick.Page_Time + " for " +
                          std::to_string(Page_Health::Stale_Minutes) + " minutes of processed updates")
                   : Json(nullptr);
    // A timestamp without its offset names no instant, and Home Assistant refuses one.
    const Json& zone = readings_["zone"];
    // "CST" has an offset, so the time "2013-01-04T14:05:30-06:00" is copied; a zone without one,
    // or a null zone, leaves page_time null.
    message["page_time"] = zone.is_string() && Zone_Offset_Minutes(zone.get<std::string>())
                               ? readings_["time"]
                               : Json(nullptr);
    message["excursion"] = excursion_ ? Json(Side_Text(*excursion_)) : Json(nullptr);
    return Json_Payload(message);
}

namespace {

// The library's compact layout, with every string (keys too) by json_text.h's rule; numbers,
// booleans and null as the library prints them.
void Append_Payload(std::string& out, const Json& value) {
    // Objects and arrays are walked recursively with the library's compact separators, so text
    // that is valid UTF-8 matches dump() exactly.
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (!first)
                out += ',';
            first = false;
            Append_Json_Text(out, member.key());
            out += ':';
            Append_Payload(out, member.value());
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            Append_Payload(out, element);
        }
        out += ']';
    } else if (value.is_string()) {
        Append_Json_Text(out, value.get_ref<const std::string&>());
    } else {
        // Only scalars reach this point: numbers, booleans and null, printed exactly as dump()
        // prints them.
        out += value.dump();
    }
}

} // namespace

std::string Json_Payload(const nlohmann::ordered_json& value) {
    std::string out;
    Append_Payload(out, value);
    return out;
}

} // namespace tazel
