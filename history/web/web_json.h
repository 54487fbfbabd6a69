// The server's JSON: the days, a day's records, events and summary, the span's summaries, and
// the little the live page polls for. Text from the logs follows json_text.h's rule, so no log
// line can make the output invalid.
#pragma once

#include "history.h"
#include "web_day.h"

#include <optional>
#include <string>
#include <string_view>

namespace tazel {

// A string as every answer writes it: by json_text.h's rule, safe inside a page besides.
void Append_Json_String(std::string& out, std::string_view text);

// {"running_day": DAY or null, "days": [{"day", "records"}...]}, newest first.
std::string Days_Json(const History& history);
// Nothing when the day has no records.
std::optional<std::string> Day_Json(const History& history, Day_Key day);
std::string Day_Json(const Web_Day& day);
// {"day": the live day or null, "records_total": every record held}: it changes whenever a
// record is added, so a page polls this and fetches the day again only then.
std::string Live_Json(const History& history);
// {"from", "to", "days": [summary...]}, oldest first; open ends take every day.
std::string Range_Json(const History& history, std::optional<Day_Key> from,
                       std::optional<Day_Key> to);
// The same in pieces, for an answer made a few days at a time: the head, each day's summary
// (after a comma from the second on) and the tail.
std::string Range_Json_Head(std::optional<Day_Key> from, std::optional<Day_Key> to);
void Append_Summary_Json(std::string& out, const Day_Summary& summary);
inline constexpr std::string_view Range_Json_Tail = "]}";

} // namespace tazel
