/*
 * Turns the tracker's excursion events into the JSON sent on the excursion topic, and feeds the
 * tracker each record the monitor writes. Prime replays the running log's records and reports
 * nothing. After_Update then reads back only the record that one tick wrote and reports what the
 * tracker ended or started.
 */
#include "excursion_message.h"

#include "record_line.h"
#include "state_message.h"

namespace tazel {

std::string Excursion_Payload(const Excursion_Event& event, bool ended) {
    using Json = nlohmann::ordered_json;
    Json message = Json::object();
    message["event"] = ended ? "end" : "start";
    message["side"] = Side_Text(event.Side);
    message["start"] = Iso_8601_Time(event.First);
    message["end"] = ended ? Json(Iso_8601_Time(event.Last)) : Json(nullptr);
    message["minutes"] = event.Minutes;
    auto extreme = Shown_Number(event.Extreme_Text);
    // When Shown_Number gives nothing for the shown extreme, extreme_hz is null and the message is
    // still sent.
    message["extreme_hz"] = extreme ? *extreme : Json(nullptr);
    message["extreme_time"] = Iso_8601_Time(event.Extreme_At);
    // Home Assistant's event entity takes its type from this key; "event" stays for scripts.
    message["event_type"] = message["event"];
    return Json_Payload(message);
}

void Excursion_Follower::Prime(const std::vector<std::string>& log_lines) {
    Record record;
    for (const auto& line : log_lines)
        if (Read_Log_Line(line, record) == Line_Kind::Record)
            tracker_.Add(record);
}

Excursion_Change Excursion_Follower::After_Update(const Tick_Outcome& tick) {
    Record record;
    if (!tick.Record_Written || Read_Log_Line(tick.Record, record) != Line_Kind::Record)
        return {};
    const auto step = tracker_.Add(record);
    Excursion_Change change;
    // Ended is filled before Started, so a single record that swaps sides yields both changes, the
    // end first.
    if (step.Ended)
        change.Ended = tracker_.Ended();
    if (step.Started)
        change.Started = tracker_.Open();
    return change;
}

} // namespace tazel
