// Every record read, by page day, each minute once. A year is half a million records, so a
// record is kept compact: its numbers for the charts and the sums, and the text of its
// readings as written, in one block of text per day.
#pragma once

#include "block_memory.h"
#include "record_line.h"
#include "record_time.h"

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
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

struct Day_Records {
    explicit Day_Records(std::pmr::memory_resource* memory) : Records(memory), Text(memory) {}

    Day_Key Day;
    // In time order, by (Minute, Zone): a minute of another zone text at the same clock time
    // (01:30 CDT and 01:30 CST at the end of daylight time) is another minute.
    std::pmr::vector<Stored_Record> Records;
    std::pmr::string Text;
};

class Record_Store {
public:
    enum class Added { In_Order, Out_Of_Order, Duplicate, Not_Placed };

    // Adds a record read from a log. In_Order when it goes after every record of its day,
    // Out_Of_Order when earlier records of its day follow it, Duplicate when its day already
    // holds its minute (with the same zone text): the first copy read stays.
    Added Add(const Record& record);

    const std::map<Day_Key, Day_Records>& Days() const { return days_; }
    const Day_Records* Find_Day(Day_Key day) const;
    std::int64_t Record_Count() const { return count_; }

    std::string_view Zone_Text(std::uint16_t zone) const { return zones_[zone]; }
    Record_Time Time_Of(const Day_Records& day, const Stored_Record& r) const;
    // The text of a field as the record wrote it: the zone or any of fields 9 to 20. The date
    // and clock fields are not kept as text; Time_Of gives them.
    std::string_view Field_Text(const Day_Records& day, const Stored_Record& r,
                                Record_Field field) const;

    // The bytes the store holds for its records, for reporting memory.
    std::int64_t Bytes_Held() const;

    // Takes every record of `later`, a store of logs that come after this one's in the order
    // of reading: a minute both hold stays as this one has it. Returns the minutes `later`
    // held twice over. For loading parts of a directory side by side.
    std::int64_t Merge_From(Record_Store&& later);

private:
    std::uint16_t Zone_Index(std::string_view zone);
    Added Add_To_Day(Day_Records& day, const Stored_Record& stored, std::string_view text);

    // The days' records live in these; the first is this store's own, the others came with
    // merged stores.
    std::vector<std::unique_ptr<Block_Memory>> memory_ = [] {
        std::vector<std::unique_ptr<Block_Memory>> memory;
        memory.push_back(std::make_unique<Block_Memory>());
        return memory;
    }();
    std::map<Day_Key, Day_Records> days_;
    std::vector<std::string> zones_;
    std::unordered_map<std::string, std::uint16_t> zone_index_;
    std::uint16_t last_zone_ = 0;
    std::int64_t count_ = 0;
    Day_Records* last_day_ = nullptr;
};

} // namespace tazel
