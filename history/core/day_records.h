// One day's records as every reader holds them, and the rule that builds a day from record lines
// in the order they are read: each minute once, in time order. The store, the sealing, the
// summary and the one-shot day stream all stand on this; it stands on nothing of theirs.
#pragma once

#include "record_line.h"
#include "record_readings.h"
#include "record_time.h"
#include "text_table.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

struct Stored_Record {
    std::int64_t Minute = 0;       // Minute_Key of its time
    std::uint32_t Text_Offset = 0; // fields 9 to 20 as written, in its day's Text
    std::uint16_t Text_Size = 0;
    std::uint16_t Zone = 0; // index of its zone text in the reader's Zone_Table
    std::uint8_t Hour = 0;
    std::uint8_t Clock_Minute = 0;
    std::uint8_t Second = 0;
    // The monitor's own types: frequency and wind share are its singles; the whole numbers
    // (demand, capacity, wind, net DC) are exact in a single up to 16,777,216.
    float Frequency = 0;
    float Time_Error = 0;
    float Demand = 0;
    float Capacity = 0;
    float Wind = 0;
    float Wind_Percent = 0;
    float DC_Net = 0;
};

// The readings a record keeps as numbers, which the charts draw: the table's but the DC ties.
struct Stored_Reading {
    Record_Field Field;
    float Stored_Record::*Number;
};
inline constexpr std::array<Stored_Reading, 7> Stored_Readings{{
    {Record_Field::Frequency, &Stored_Record::Frequency},
    {Record_Field::Time_Error, &Stored_Record::Time_Error},
    {Record_Field::Demand, &Stored_Record::Demand},
    {Record_Field::Capacity, &Stored_Record::Capacity},
    {Record_Field::Wind, &Stored_Record::Wind},
    {Record_Field::Wind_Percent, &Stored_Record::Wind_Percent},
    {Record_Field::DC_Net, &Stored_Record::DC_Net},
}};
// In the table's order, which the day's JSON series follow.
static_assert(In_Reading_Order(Stored_Readings, false));

// Where the reading of `field` stands among the stored ones; their count for one not stored.
constexpr size_t Stored_Index(Record_Field field) {
    size_t i = 0;
    while (i < Stored_Readings.size() && Stored_Readings[i].Field != field)
        ++i;
    return i;
}

// The record's numbers as the store keeps them, from the record read.
void Take_Readings(const Record& record, Stored_Record& stored);

struct Day_Records {
    Day_Key Day;
    // In time order, by (Minute, Zone): a minute of another zone text at the same clock time
    // (01:30 CDT and 01:30 CST at the end of daylight time) is another minute.
    std::vector<Stored_Record> Records;
    std::string Text;
};

// The zone texts a reader has met: a record holds the place of its own.
using Zone_Table = Text_Table<std::uint16_t>;

// The record as a day holds it, with its fields 9 to 20 in `text` (a view into the line read);
// nothing when it does not fit (a text or a count of zones past 16 bits).
std::optional<Stored_Record> Make_Stored_Record(const Record& record, Zone_Table& zones,
                                                std::string_view& text);
// The same with its zone's index found already.
std::optional<Stored_Record> Make_Stored_Record(const Record& record, std::uint16_t zone,
                                                std::string_view& text);

enum class Day_Added { In_Order, Out_Of_Order, Duplicate };

// Adds a record to its day. In_Order when it goes after every record of the day, Out_Of_Order
// when earlier records of the day follow it, Duplicate when the day already holds its minute
// (with the same zone text): the first copy read stays, and the day is left as it was.
Day_Added Add_To_Day(Day_Records& day, const Stored_Record& stored, std::string_view text);

Record_Time Time_Of(const Zone_Table& zones, const Day_Records& day, const Stored_Record& r);
// The text of a field as the record wrote it: the zone or any of fields 9 to 20. The date and
// clock fields are not kept as text; Time_Of gives them.
std::string_view Field_Text(const Zone_Table& zones, const Day_Records& day, const Stored_Record& r,
                            Record_Field field);

} // namespace tazel
