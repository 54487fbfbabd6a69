#include "csv_export.h"

namespace tazel {

namespace {

constexpr std::string_view Csv_Line_End = "\r\n";
constexpr size_t Chunk_Bytes = 1 << 20;

void Write_Chunk(std::string& chunk, std::ostream& out) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out)
        throw std::ios_base::failure("cannot write the export");
    chunk.clear();
}

} // namespace

void Append_Csv_Field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

size_t Write_Events_Csv(const History& history, std::optional<Day_Key> from,
                        std::optional<Day_Key> to, std::ostream& out) {
    size_t rows = 0;
    std::string text(Events_Csv_Header);
    text += Csv_Line_End;
    for (const auto& event : history.Events()) {
        if ((from && event.Last_Day() < *from) || (to && event.First_Day() > *to))
            continue;
        ++rows;
        Append_Csv_Field(text, Side_Text(event.Side));
        text += ',';
        Append_Iso_8601_Time(text, event.First);
        text += ',';
        Append_Iso_8601_Time(text, event.Last);
        text += ',';
        text += std::to_string(event.Minutes);
        text += ',';
        Append_Csv_Field(text, event.Extreme_Text);
        text += ',';
        Append_Iso_8601_Time(text, event.Extreme_At);
        text += Csv_Line_End;
    }
    Write_Chunk(text, out);
    return rows;
}

namespace {

template <typename Full>
size_t Append_Records_Rows(const History& history, Day_Key from, Day_Key to, std::string& chunk,
                           Full&& full) {
    size_t rows = 0;
    const Record_Store& store = history.Store();
    store.For_Each_Day(from, to, [&](const Day_Records& day) {
        rows += day.Records.size();
        for (const auto& r : day.Records) {
            const Record_Time time = store.Time_Of(day, r);
            Append_Iso_8601_Time(chunk, time);
            chunk += ',';
            Append_Csv_Field(chunk, time.Zone);
            chunk += ',';
            // Fields 9 to 20 as written: numbers only, so they go out as they stand.
            chunk.append(day.Text, r.Text_Offset, r.Text_Size);
            chunk += Csv_Line_End;
            full(chunk);
        }
    });
    return rows;
}

} // namespace

size_t Append_Records_Csv_Rows(const History& history, Day_Key from, Day_Key to, std::string& out) {
    return Append_Records_Rows(history, from, to, out, [](std::string&) {});
}

size_t Write_Records_Csv(const History& history, std::optional<Day_Key> from,
                         std::optional<Day_Key> to, std::ostream& out) {
    const Record_Store& store = history.Store();
    std::string chunk(Records_Csv_Header);
    chunk += Csv_Line_End;
    size_t rows = 0;
    if (!store.Days().empty())
        rows = Append_Records_Rows(history, from.value_or(store.Days().begin()->first),
                                   to.value_or(store.Days().rbegin()->first), chunk,
                                   [&](std::string& full) {
                                       if (full.size() >= Chunk_Bytes)
                                           Write_Chunk(full, out);
                                   });
    Write_Chunk(chunk, out);
    return rows;
}

} // namespace tazel
