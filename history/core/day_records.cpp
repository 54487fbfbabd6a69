/*
 * Turns parsed records into compact Stored_Record entries and files them in a day's sorted list.
 * Make_Stored_Record keeps the numeric readings and the raw text from Frequency to DC_Net, and
 * hands that text back through `text`. Add_To_Day appends the text to the day's shared buffer and
 * inserts the record in (minute, zone) order. Time_Of and Field_Text rebuild the clock time and a
 * single field from what was stored.
 */
#include "day_records.h"

#include <algorithm>
#include <limits>

namespace tazel {

namespace {

// Records are ordered by minute, then by zone index, so the same minute in two zones is kept as
// two records.
bool Before(const Stored_Record& a, std::int64_t minute, std::uint16_t zone) {
    return a.Minute < minute || (a.Minute == minute && a.Zone < zone);
}

} // namespace

void Take_Readings(const Record& record, Stored_Record& stored) {
    stored.Frequency = record.Frequency;
    stored.Time_Error = record.Time_Error;
    stored.Demand = static_cast<float>(record.Demand);
    stored.Capacity = static_cast<float>(record.Capacity);
    stored.Wind = static_cast<float>(record.Wind);
    stored.Wind_Percent = record.Wind_Percent;
    stored.DC_Net = static_cast<float>(record.DC_Net);
}

std::optional<Stored_Record> Make_Stored_Record(const Record& record, Zone_Table& zones,
                                                std::string_view& text) {
    // The fields from Frequency to DC_Net are read as one run of the line, so the pointer
    // difference spans them and the commas between them.
    const std::string_view first = record.Text(Record_Field::Frequency);
    const std::string_view last = record.Text(Record_Field::DC_Net);
    // A text too long is refused before its zone takes a place.
    if (static_cast<size_t>(last.data() + last.size() - first.data()) >
        std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    // A zone the table gives no index for refuses the record.
    const auto zone = zones.Index(record.Time.Zone);
    if (!zone)
        return std::nullopt;
    return Make_Stored_Record(record, *zone, text);
}

std::optional<Stored_Record> Make_Stored_Record(const Record& record, std::uint16_t zone,
                                                std::string_view& text) {
    const std::string_view first = record.Text(Record_Field::Frequency);
    const std::string_view last = record.Text(Record_Field::DC_Net);
    const size_t text_size = static_cast<size_t>(last.data() + last.size() - first.data());
    // The size must fit Text_Size, a 16-bit field.
    if (text_size > std::numeric_limits<std::uint16_t>::max())
        return std::nullopt;
    Stored_Record stored;
    stored.Minute = record.Minute;
    stored.Text_Size = static_cast<std::uint16_t>(text_size);
    stored.Zone = zone;
    stored.Hour = record.Time.Hour;
    stored.Clock_Minute = record.Time.Minute;
    stored.Second = record.Time.Second;
    Take_Readings(record, stored);
    // `text` still points into the record's line, so the caller must copy it before that line
    // goes, as Add_To_Day does.
    text = {first.data(), text_size};
    return stored;
}

Day_Added Add_To_Day(Day_Records& day, const Stored_Record& stored, std::string_view text) {
    auto& records = day.Records;
    Day_Added added = Day_Added::In_Order;
    auto position = records.end();
    // A record later than the last one is appended. Otherwise a binary search finds its place, and
    // that place cannot be end(), because the last record is not before it.
    if (!records.empty() && !Before(records.back(), stored.Minute, stored.Zone)) {
        position = std::lower_bound(records.begin(), records.end(), stored,
                                    [](const Stored_Record& r, const Stored_Record& s) {
                                        return Before(r, s.Minute, s.Zone);
                                    });
        // The same minute in the same zone is a duplicate, and nothing is added, not even text.
        if (position->Minute == stored.Minute && position->Zone == stored.Zone)
            return Day_Added::Duplicate;
        added = Day_Added::Out_Of_Order;
    }
    // The offset is the buffer size before the append. Inserting in the middle moves records, but
    // no text, so earlier offsets stay good.
    const auto offset = static_cast<std::uint32_t>(day.Text.size());
    day.Text.append(text);
    records.insert(position, stored)->Text_Offset = offset;
    return added;
}

Record_Time Time_Of(const Zone_Table& zones, const Day_Records& day, const Stored_Record& r) {
    Record_Time time;
    time.Year = day.Day.Year;
    time.Month = day.Day.Month;
    time.Day = day.Day.Day;
    time.Hour = r.Hour;
    time.Minute = r.Clock_Minute;
    time.Second = r.Second;
    time.Zone = zones.Text(r.Zone);
    return time;
}

std::string_view Field_Text(const Zone_Table& zones, const Day_Records& day, const Stored_Record& r,
                            Record_Field field) {
    if (field == Record_Field::Zone)
        return zones.Text(r.Zone);
    // A field's place counted from Frequency. Fields before it, other than the zone, are not
    // stored, so they give an empty view.
    const int wanted = static_cast<int>(field) - static_cast<int>(Record_Field::Frequency);
    if (wanted < 0)
        return {};
    std::string_view rest(day.Text.data() + r.Text_Offset, r.Text_Size);
    for (int k = 0; k < wanted; ++k)
        rest.remove_prefix(rest.find(',') + 1);
    // Up to the next comma, or to the end for DC_Net, which has none after it.
    return rest.substr(0, rest.find(','));
}

} // namespace tazel
