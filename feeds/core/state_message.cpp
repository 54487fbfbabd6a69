#include "state_message.h"

#include "record_time.h"

#include <charconv>

namespace tazel {

namespace {

using Json = nlohmann::ordered_json;

bool All_Digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

Json Readings(const Monitor& m) {
    const Page_Reading& r = m.Reading;
    Json readings = Json::object();
    const auto time = Page_Time_Iso(r);
    readings["time"] = time ? Json(*time) : Json(nullptr);
    readings["zone"] = r.Zone_Text;
    for (const auto& reading : State_Readings) {
        Json& into = reading.Group.empty() ? readings : readings[std::string(reading.Group)];
        Json value = nullptr;
        if (reading.Box) {
            if (auto number = Shown_Number((m.Form.*reading.Box).Text))
                value = std::move(*number);
        } else {
            value = r.*reading.Tie;
        }
        into[std::string(reading.Key)] = std::move(value);
    }
    return readings;
}

// Before the first processed update there are no readings yet: every one is null.
Json No_Readings() {
    Json readings = Json::object();
    readings["time"] = nullptr;
    readings["zone"] = nullptr;
    for (const auto& reading : State_Readings) {
        Json& into = reading.Group.empty() ? readings : readings[std::string(reading.Group)];
        into[std::string(reading.Key)] = nullptr;
    }
    return readings;
}

} // namespace

std::optional<nlohmann::ordered_json> Shown_Number(std::string_view text) {
    if (!text.empty() && text.back() == '%')
        text.remove_suffix(1);
    std::string_view unsigned_part = text;
    if (!unsigned_part.empty() && unsigned_part.front() == '-')
        unsigned_part.remove_prefix(1);
    const auto point = unsigned_part.find('.');
    if (point == std::string_view::npos) {
        if (!All_Digits(unsigned_part))
            return std::nullopt;
        std::int64_t whole = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return Json(whole);
    }
    if (!All_Digits(unsigned_part.substr(0, point)) || !All_Digits(unsigned_part.substr(point + 1)))
        return std::nullopt;
    // The shortest text that reads back as the same double is what the JSON writer prints, so
    // "59.998" goes out as 59.998.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return Json(value);
}

std::optional<std::string> Page_Time_Iso(const Page_Reading& r) {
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

std::string State_Message::After_Update(const Monitor& m) {
    const bool processed = m.Form.SUCCESS_Textbox.Back_Colour == Green;
    if (processed)
        readings_ = Readings(m);
    else if (readings_.is_null())
        readings_ = No_Readings();

    const bool stale = processed && stale_.Processed(m.Reading.Reading_Text);

    Json message = readings_;
    // The count is the box's text; a user may have typed something else into it.
    const std::string& count = m.Form.SUCCESS_Textbox.Text;
    auto failed = Shown_Number(count);
    message["failed_updates"] =
        failed && failed->is_number_integer() && count.back() != '%' ? *failed : Json(nullptr);
    message["status"] = !processed ? "failed" : stale ? "stale" : "processed";
    message["reason"] =
        !processed ? Json(m.Form.Failure_Reason)
        : stale ? Json("the page's timestamp has stood at " + Page_Time_Text(m.Reading) + " for " +
                       std::to_string(Page_Health::Stale_Minutes) + " minutes of processed updates")
                : Json(nullptr);
    // A timestamp without its offset names no instant, and Home Assistant refuses one.
    const Json& zone = readings_["zone"];
    message["page_time"] = zone.is_string() && Zone_Offset_Minutes(zone.get<std::string>())
                               ? readings_["time"]
                               : Json(nullptr);
    message["excursion"] = excursion_ ? Json(Side_Text(*excursion_)) : Json(nullptr);
    return Json_Payload(message);
}

std::string Json_Payload(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace tazel
