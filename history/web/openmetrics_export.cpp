#include "openmetrics_export.h"

#include "web_readings.h"

#include <charconv>

namespace tazel {

namespace {

constexpr size_t Chunk_Bytes = 1 << 20;

void Write_Chunk(std::string& chunk, std::ostream& out) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out)
        throw std::ios_base::failure("cannot write the export");
    chunk.clear();
}

void Append_Number(std::string& out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

void Append_Number(std::string& out, std::int64_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// The unit OpenMetrics wants declared: the name's own suffix, as the names are made.
std::string_view Unit_Of(std::string_view name) {
    return name.substr(name.rfind('_') + 1);
}

} // namespace

size_t Write_OpenMetrics(const History& history, std::optional<Day_Key> from,
                         std::optional<Day_Key> to, std::ostream& out) {
    const Record_Store& store = history.Store();
    std::string chunk;
    size_t records = 0; // in the span, as held
    size_t written = 0; // of the first series, after any left out
    if (!store.Days().empty()) {
        const Day_Key first = from.value_or(store.Days().begin()->first);
        const Day_Key last = to.value_or(store.Days().rbegin()->first);
        for (auto it = store.Days().lower_bound(first);
             it != store.Days().end() && it->first <= last; ++it)
            records += static_cast<size_t>(it->second.Record_Count());
        // A family's samples stand together, and a series' samples together and in time order:
        // so one pass over the span for each series. A pass opens one day at a time, so a year
        // costs a year's reading a series and no more memory than a day.
        std::string_view family;
        for (size_t i = 0; records != 0 && i < Web_Readings.size(); ++i) {
            const Web_Reading& reading = Web_Readings[i];
            if (reading.Metric_Name != family) {
                family = reading.Metric_Name;
                chunk += "# TYPE ";
                chunk += family;
                chunk += " gauge\n# UNIT ";
                chunk += family;
                chunk += ' ';
                chunk += Unit_Of(family);
                chunk += '\n';
            }
            std::string series(reading.Metric_Name);
            if (!reading.Metric_Label.empty())
                series += "{tie=\"" + std::string(reading.Metric_Label) + "\"}";
            series += ' ';
            std::int64_t previous = INT64_MIN;
            store.For_Each_Day(first, last, [&](const Day_Records& day) {
                for (const auto& r : day.Records) {
                    const Record_Time time = store.Time_Of(day, r);
                    const std::int64_t at = Minute_Key(time) * 60 + time.Second;
                    // A series' timestamps only rise: a record whose instant repeats or goes
                    // back (two zones' clocks across a change of the page's zone) would stop
                    // the whole import, so it is left out.
                    if (at <= previous)
                        continue;
                    previous = at;
                    written += i == 0;
                    chunk += series;
                    Append_Number(chunk, Reading_Value(store.Field_Text(day, r, reading.Field)) *
                                             reading.Metric_Scale);
                    chunk += ' ';
                    Append_Number(chunk, at);
                    chunk += '\n';
                    if (chunk.size() >= Chunk_Bytes)
                        Write_Chunk(chunk, out);
                }
            });
        }
    }
    chunk += "# EOF\n";
    Write_Chunk(chunk, out);
    return written;
}

} // namespace tazel
