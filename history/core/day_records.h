// One page day's records as the history keeps them: each minute once, in time order, compact
// (its numbers for the charts and the sums, and the text of its readings as written, in one
// block of text for the day). The store, the seal and the summary all stand on this.
#pragma once

#include "record_line.h"
#include "record_time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

struct Stored_Record {
    std::int64_t Minute = 0;       // Minute_Key of its time
    std::uint32_t Text_Offset = 0; // fields 9 to 20 as written, in its day's Text
    std::uint16_t Text_Size = 0;
    std::uint16_t Zone = 0; // index of its zone text in the store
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

// The record's numbers as the store keeps them, from the record read.
void Take_Readings(const Record& record, Stored_Record& stored);

struct Day_Records {
    Day_Key Day;
    // In time order, by (Minute, Zone): a minute of another zone text at the same clock time
    // (01:30 CDT and 01:30 CST at the end of daylight time) is another minute.
    std::vector<Stored_Record> Records;
    std::string Text;
};

enum class Day_Added { In_Order, Out_Of_Order, Duplicate };

// Puts `stored`, whose readings as written are `text`, in its place among the day's records.
// In_Order when it goes after every one of them, Out_Of_Order when some follow it, Duplicate
// when the day already holds its minute with the same zone text: the record held stays, and
// nothing is added.
Day_Added Add_To_Day(Day_Records& day, const Stored_Record& stored, std::string_view text);

} // namespace tazel
