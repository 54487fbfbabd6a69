/*
 * Builds a day's summary in one pass over its records. Each record is checked against the band,
 * fed to one Extreme_Places per entry of Summary_Readings, and its zone's offset is followed so
 * the day's length comes from the first and last known offsets. The places found are then turned
 * into readings that carry the record's own text and time. Events are counted apart from the
 * records, so a kept summary of records alone can have them counted again.
 */
#include "day_summary.h"

#include "frequency_band.h"

#include <algorithm>
#include <span>

namespace tazel {

namespace {

// Where each extreme was first reached, as indices into the day's records.
struct Extreme_Places {
    size_t Max = 0;
    size_t Min = 0;
};

// Strict comparisons keep the earliest index on a tie. Places start at 0, so the first record is
// both extremes until a later one beats it: demands 41000 then 41000 keep the first index.
template <typename Value_Of>
void Follow(Extreme_Places& places, std::span<const Stored_Record> records, size_t i,
            Value_Of value_of) {
    const float value = value_of(records[i]);
    if (value > value_of(records[places.Max]))
        places.Max = i;
    if (value < value_of(records[places.Min]))
        places.Min = i;
}

Extreme_Reading Reading_At(const Zone_Table& zones, const Day_Records& day, size_t i,
                           Record_Field field, float value) {
    const Stored_Record& r = day.Records[i];
    return {std::string(Field_Text(zones, day, r, field)), value, Time_Of(zones, day, r)};
}

template <typename Value_Of>
Reading_Extremes Extremes(const Zone_Table& zones, const Day_Records& day,
                          const Extreme_Places& places, Record_Field field, Value_Of value_of) {
    return {Reading_At(zones, day, places.Max, field, value_of(day.Records[places.Max])),
            Reading_At(zones, day, places.Min, field, value_of(day.Records[places.Min]))};
}

// Turns the reading's member pointer into a function that reads that field of a record, so Follow
// and Extremes serve every entry of Summary_Readings.
auto Number_Of(const Summary_Reading& reading) {
    return [number = reading.Number](const Stored_Record& r) { return r.*number; };
}

} // namespace

// Both counts are reset first, so a summary copied from a kept one is counted afresh rather than
// added to.
void Count_Events(Day_Summary& summary, Event_Range on_day) {
    summary.Events_Low = 0;
    summary.Events_High = 0;
    for (size_t i = 0; i < on_day.size(); ++i)
        ++(on_day.Side(i) == Band_Side::Low ? summary.Events_Low : summary.Events_High);
}

Day_Summary Summarise_Day(const Zone_Table& zones, const Day_Records& day, Event_Range on_day) {
    Day_Summary summary;
    summary.Day = day.Day;
    const auto& records = day.Records;
    summary.Records = static_cast<int>(records.size());
    Count_Events(summary, on_day);
    // With no records the extremes stay default and Day_Minutes stays 1440, which makes Coverage
    // zero.
    if (records.empty())
        return summary;

    std::array<Extreme_Places, Summary_Readings.size()> places;
    // Zone 0's offset is looked up before the loop to match offset_zone's starting value, so a new
    // lookup happens only where a record's zone differs from the one before.
    std::optional<int> first_offset, last_offset;
    std::uint16_t offset_zone = 0;
    std::optional<int> zone_offset = Zone_Offset_Minutes(zones.Text(0));
    for (size_t i = 0; i < records.size(); ++i) {
        const Stored_Record& r = records[i];
        if (Outside_Band(r.Frequency))
            ++summary.Minutes_Outside;
        for (size_t k = 0; k < Summary_Readings.size(); ++k)
            Follow(places[k], records, i, Number_Of(Summary_Readings[k]));
        if (r.Zone != offset_zone) {
            offset_zone = r.Zone;
            zone_offset = Zone_Offset_Minutes(zones.Text(r.Zone));
        }
        // Records whose zone gives no offset are passed over, so first and last come from the
        // first and last records with a known offset.
        if (zone_offset) {
            if (!first_offset)
                first_offset = zone_offset;
            last_offset = zone_offset;
        }
    }
    if (first_offset)
        summary.Day_Minutes = 1440 + *first_offset - *last_offset;
    for (size_t k = 0; k < Summary_Readings.size(); ++k) {
        const Summary_Reading& reading = Summary_Readings[k];
        summary.*reading.Extremes =
            Extremes(zones, day, places[k], reading.Field, Number_Of(reading));
    }
    return summary;
}

std::shared_ptr<const Day_Summary> Summarise_Records(const Zone_Table& zones,
                                                     const Day_Records& day) {
    return std::make_shared<const Day_Summary>(Summarise_Day(zones, day, {}));
}

} // namespace tazel
