// The exports: the events and the records of a span of days as CSV (RFC 4180: a header row,
// fields quoted where they hold a comma, a quote, a CR or an LF, quotes doubled, lines ended by
// CR LF). Times are ISO 8601, with their offset where the zone has one; readings go out as the
// record line wrote them.
#pragma once

#include "day_stream.h"
#include "history.h"
#include "record_readings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tazel {

inline constexpr std::string_view Events_Csv_Header =
    "side,start,end,minutes,extreme_hz,extreme_at";
namespace csv_header {
// The time and the zone, then each reading under its key.
constexpr std::string_view Time_And_Zone = "time,zone";
constexpr auto Records = [] {
    constexpr size_t size = [] {
        size_t n = Time_And_Zone.size();
        for (const auto& reading : Record_Readings)
            n += 1 + reading.Key.size();
        return n;
    }();
    std::array<char, size> text{};
    auto out = std::copy(Time_And_Zone.begin(), Time_And_Zone.end(), text.begin());
    for (const auto& reading : Record_Readings) {
        *out++ = ',';
        out = std::copy(reading.Key.begin(), reading.Key.end(), out);
    }
    return text;
}();
} // namespace csv_header
inline constexpr std::string_view Records_Csv_Header{csv_header::Records.data(),
                                                     csv_header::Records.size()};

void Append_Csv_Field(std::string& out, std::string_view field);

// Every event that shows on a day from `from` to `to` (inclusive; open ends take every day).
// Throws std::ios_base::failure when `out` cannot be written. Both return the rows written
// below the header.
size_t Write_Events_Csv(const History& history, std::optional<Day_Key> from,
                        std::optional<Day_Key> to, std::ostream& out);
// The rows of the records of the days from `from` to `to`, without the header: what an export
// made a day at a time appends for each day.
size_t Append_Records_Csv_Rows(const History& history, Day_Key from, Day_Key to, std::string& out);
// Every record of the days from `from` to `to`, in time order.
size_t Write_Records_Csv(const History& history, std::optional<Day_Key> from,
                         std::optional<Day_Key> to, std::ostream& out);

// The same two read day by day from the logs, each day dropped once written: the same bytes as
// the two above over a History of the same directory, in the memory of about a day. The events
// need every day from the first (an event may run into `from`), and the days after `to` until
// the event open there ends.
size_t Write_Events_Csv(Day_Stream& stream, std::optional<Day_Key> from, std::optional<Day_Key> to,
                        std::ostream& out);
size_t Write_Records_Csv(Day_Stream& stream, std::optional<Day_Key> from, std::optional<Day_Key> to,
                         std::ostream& out);

// Every event that shows on `day`, from the tracker fed every day in order until that day's
// events are all ended (or the records end); with the day's records, for drawing it.
struct Streamed_Day {
    Day_Records Day;
    std::vector<Excursion_Event> Events;
};
Streamed_Day Stream_One_Day(Day_Stream& stream, Day_Key day);

} // namespace tazel
