/*
 * Writes the CSV exports of events and records, either from a loaded History or from a Day_Stream
 * read a day at a time. Rows collect in a string that is flushed through Write_Chunk once it
 * passes about a megabyte, and again at the end; a failed write throws. The streamed event export
 * replays every day through an Excursion_Tracker in Follow_Events and filters each event it hands
 * on. Stream_One_Day uses the same replay to gather one day's records and its events.
 */
#include "csv_export.h"

#include "frequency_band.h"

namespace tazel {

namespace {

constexpr std::string_view Csv_Line_End = "\r\n";
// The size is checked only after a whole day or event is appended, so a chunk can run past this by
// that much.
constexpr size_t Chunk_Bytes = 1 << 20;

void Write_Chunk(std::string& chunk, std::ostream& out) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // On failure the chunk is not cleared, and the exception leaves the export part written.
    if (!out)
        throw std::ios_base::failure("cannot write the export");
    chunk.clear();
}

} // namespace

void Append_Csv_Field(std::string& out, std::string_view field) {
    // A field with none of the four characters goes out as it is. Otherwise it is wrapped in
    // quotes with each quote doubled: a"b becomes "a""b".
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

namespace {

bool Event_Shows(const Excursion_Event& event, std::optional<Day_Key> from,
                 std::optional<Day_Key> to) {
    // An event shows when it overlaps the span: it ends on or after `from` and starts on or before
    // `to`, and a missing bound limits nothing. An event from the 4th to the 5th shows for the
    // span 4th to 4th.
    return !((from && event.Last_Day() < *from) || (to && event.First_Day() > *to));
}

void Append_Event_Row(std::string& text, const Excursion_Event& event) {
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

void Append_Record_Rows(std::string& chunk, const Zone_Table& zones, const Day_Records& day) {
    for (const auto& r : day.Records) {
        const Record_Time time = Time_Of(zones, day, r);
        Append_Iso_8601_Time(chunk, time);
        chunk += ',';
        Append_Csv_Field(chunk, time.Zone);
        chunk += ',';
        // Fields 9 to 20 as written: numbers only, so they go out as they stand.
        chunk.append(day.Text, r.Text_Offset, r.Text_Size);
        chunk += Csv_Line_End;
    }
}

// Feeds the tracker the days in order, each day's records in order, as the history works its
// events out afresh; hands on each event as it ends, and the one still open at the end.
// `more(day)` says, before each day, whether to go on.
template <typename More, typename Take>
void Follow_Events(Day_Stream& stream, More&& more, Take&& take) {
    Excursion_Tracker tracker;
    const Zone_Table& zones = stream.Zones();
    stream.For_Each_Day(std::nullopt, std::nullopt, [&](const Day_Records& day) {
        // `more` sees the open event, so a caller can keep reading past its last day until that
        // event closes.
        if (!more(day, tracker.Open()))
            return false;
        for (const auto& r : day.Records) {
            // A minute in the band with no event open changes nothing but the last minute: most
            // minutes need no time made for them.
            if (!tracker.Open() && !Outside_Band(r.Frequency)) {
                tracker.Add(Record_Time{}, r.Minute, r.Frequency, {});
                continue;
            }
            const auto step = tracker.Add(Time_Of(zones, day, r), r.Minute, r.Frequency,
                                          Field_Text(zones, day, r, Record_Field::Frequency));
            // Ended() is read only when this record closed the event.
            if (step.Ended)
                take(tracker.Ended());
        }
        return true;
    });
    // An event still open when the records end, or when `more` stopped, is handed on as it stands.
    if (tracker.Open())
        take(*tracker.Open());
}

} // namespace

size_t Write_Events_Csv(const History& history, std::optional<Day_Key> from,
                        std::optional<Day_Key> to, std::ostream& out) {
    size_t rows = 0;
    // The header is written even when no event shows.
    std::string text(Events_Csv_Header);
    text += Csv_Line_End;
    for (const auto& event : history.Events()) {
        if (!Event_Shows(event, from, to))
            continue;
        ++rows;
        Append_Event_Row(text, event);
    }
    Write_Chunk(text, out);
    return rows;
}

size_t Write_Records_Csv(const History& history, std::optional<Day_Key> from,
                         std::optional<Day_Key> to, std::ostream& out) {
    size_t rows = 0;
    const Record_Store& store = history.Store();
    std::string chunk(Records_Csv_Header);
    chunk += Csv_Line_End;
    // With no days, begin() and rbegin() cannot be used for the open ends, so only the header goes
    // out.
    if (store.Days().empty()) {
        Write_Chunk(chunk, out);
        return rows;
    }
    // An open end takes the first or the last stored day.
    store.For_Each_Day(from.value_or(store.Days().begin()->first),
                       to.value_or(store.Days().rbegin()->first), [&](const Day_Records& day) {
                           rows += day.Records.size();
                           Append_Record_Rows(chunk, store.Zones(), day);
                           if (chunk.size() >= Chunk_Bytes)
                               Write_Chunk(chunk, out);
                       });
    Write_Chunk(chunk, out);
    return rows;
}

size_t Append_Records_Csv_Rows(const History& history, Day_Key from, Day_Key to, std::string& out) {
    size_t rows = 0;
    const Record_Store& store = history.Store();
    // No header and no flushing: the rows are only appended to the caller's string.
    store.For_Each_Day(from, to, [&](const Day_Records& day) {
        rows += day.Records.size();
        Append_Record_Rows(out, store.Zones(), day);
    });
    return rows;
}

size_t Write_Events_Csv(Day_Stream& stream, std::optional<Day_Key> from, std::optional<Day_Key> to,
                        std::ostream& out) {
    size_t rows = 0;
    std::string text(Events_Csv_Header);
    text += Csv_Line_End;
    Follow_Events(
        stream,
        [&](const Day_Records& day, const std::optional<Excursion_Event>& open) {
            // Past `to`, only an event begun by then is still to finish.
            return !to || day.Day <= *to || (open && open->First_Day() <= *to);
        },
        [&](const Excursion_Event& event) {
            // Events that end before `from` still had to be replayed to keep the tracker right,
            // but are dropped here.
            if (!Event_Shows(event, from, to))
                return;
            ++rows;
            Append_Event_Row(text, event);
            if (text.size() >= Chunk_Bytes)
                Write_Chunk(text, out);
        });
    Write_Chunk(text, out);
    return rows;
}

size_t Write_Records_Csv(Day_Stream& stream, std::optional<Day_Key> from, std::optional<Day_Key> to,
                         std::ostream& out) {
    size_t rows = 0;
    std::string chunk(Records_Csv_Header);
    chunk += Csv_Line_End;
    stream.For_Each_Day(from, to, [&](const Day_Records& day) {
        rows += day.Records.size();
        Append_Record_Rows(chunk, stream.Zones(), day);
        if (chunk.size() >= Chunk_Bytes)
            Write_Chunk(chunk, out);
        // true keeps the stream going through every day up to `to`.
        return true;
    });
    Write_Chunk(chunk, out);
    return rows;
}

Streamed_Day Stream_One_Day(Day_Stream& stream, Day_Key day) {
    Streamed_Day streamed;
    streamed.Day.Day = day;
    Follow_Events(
        stream,
        [&](const Day_Records& records, const std::optional<Excursion_Event>& open) {
            // The day key is set beforehand, so a day with no records comes back with that key and
            // an empty list.
            if (records.Day == day)
                streamed.Day = records;
            // The replay stops after `day` once no open event began on or before it.
            return records.Day <= day || (open && open->First_Day() <= day);
        },
        [&](const Excursion_Event& event) {
            if (Event_Shows(event, day, day))
                streamed.Events.push_back(event);
        });
    return streamed;
}

} // namespace tazel
