// Every record read, by page day, each minute once. Ten years are five million records, so a
// record is kept compact (its numbers for the charts and the sums, and the text of its readings
// as written, in one block of text per day) and a day that no longer gains records is sealed:
// kept compressed, and opened again only when it is looked at.
#pragma once

#include "day_records.h"
#include "day_seal.h"
#include "sealed_bytes.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tazel {

struct Day_Summary;

// What the store holds of one day: the day whole while it may still gain records, or sealed.
class Held_Day {
public:
    std::int64_t Record_Count() const { return count_; }
    bool Sealed() const { return !open_; }
    // A sealed day's summary of its records, made as it was sealed, without its events (they
    // can still change with the days after): a range of years is summed up without opening them.
    const Day_Summary* Records_Summary() const { return summary_.get(); }

private:
    friend class Record_Store;
    std::int64_t count_ = 0;
    std::shared_ptr<Day_Records> open_;
    // The open day's readings as their lines were read, for sealing without reading the text
    // again: whole while every record came in order, which is nearly always.
    std::vector<Record_Digits> digits_;
    std::string_view sealed_; // in the store's Sealed_Bytes
    std::shared_ptr<const Day_Summary> summary_;
};

class Record_Store {
public:
    enum class Added { In_Order, Out_Of_Order, Duplicate, Not_Placed };

    // What the store keeps of a day it seals, made by whoever owns the store: a summary of the
    // day's records, so that a range of years is summed up without opening them. The store
    // itself knows nothing of summaries; without one, a sealed day is opened to be summed up.
    using Summarise_Sealed = std::shared_ptr<const Day_Summary> (*)(const Zone_Table&,
                                                                    const Day_Records&);
    explicit Record_Store(Summarise_Sealed summarise = nullptr);
    Record_Store(Record_Store&&) noexcept;
    Record_Store& operator=(Record_Store&&) noexcept;
    ~Record_Store();

    // Adds a record read from a log. In_Order when it goes after every record of its day,
    // Out_Of_Order when earlier records of its day follow it, Duplicate when its day already
    // holds its minute (with the same zone text): the first copy read stays.
    Added Add(const Record& record);

    const std::map<Day_Key, Held_Day>& Days() const { return days_; }
    // The day's records, opened if sealed. They stay as they are for as long as they are held,
    // even if the store seals, opens or adds to the day meanwhile; a day that gains records
    // afterwards is found again to see them. Safe on several threads at once, as long as none
    // adds.
    std::shared_ptr<const Day_Records> Find_Day(Day_Key day) const;
    // Hands each day from `from` to `to`, oldest first, to `visit`: for going through many days
    // without keeping them.
    template <typename Visit> void For_Each_Day(Day_Key from, Day_Key to, Visit&& visit) const {
        Day_Records opened;
        for (auto it = days_.lower_bound(from); it != days_.end() && it->first <= to; ++it)
            visit(View_Of(it->first, it->second, opened));
    }
    std::int64_t Record_Count() const { return count_; }

    const Zone_Table& Zones() const { return zones_; }
    std::string_view Zone_Text(std::uint16_t zone) const { return zones_.Text(zone); }
    Record_Time Time_Of(const Day_Records& day, const Stored_Record& r) const {
        return tazel::Time_Of(zones_, day, r);
    }
    // The text of a field as the record wrote it: the zone or any of fields 9 to 20. The date
    // and clock fields are not kept as text; Time_Of gives them.
    std::string_view Field_Text(const Day_Records& day, const Stored_Record& r,
                                Record_Field field) const {
        return tazel::Field_Text(zones_, day, r, field);
    }

    // The bytes the store holds for its records, for reporting memory.
    std::int64_t Bytes_Held() const;

    // Takes every record of `later`, a store of logs that come after this one's in the order
    // of reading: a minute both hold stays as this one has it. Returns the minutes `later`
    // held twice over. For loading parts of a directory side by side.
    std::int64_t Merge_From(Record_Store&& later);

    // The days kept whole at once. Reading goes forward through the days, so the oldest of
    // them is the one done with when another opens; the day being recorded, the newest, stays.
    static constexpr size_t Open_Days_Kept = 4;

private:
    Added Add_To_Day(Day_Key key, Held_Day& held, const Stored_Record& stored,
                     std::string_view text, const Record_Digits* digits);
    // Makes the day whole to add to it, sealing the oldest other if too many are.
    Day_Records& Open_For_Adding(Day_Key key, Held_Day& held);
    void Seal(Day_Key key, Held_Day& held);
    // Forgets a sealed day's bytes, and keeps the rest anew once more is forgotten than kept.
    void Drop_Sealed(Held_Day& held);
    const Day_Records& View_Of(Day_Key key, const Held_Day& held, Day_Records& opened) const;

    Summarise_Sealed summarise_ = nullptr;
    struct Opened_Days; // the few sealed days opened last, for Find_Day
    std::map<Day_Key, Held_Day> days_;
    std::set<Day_Key> open_days_;
    std::unique_ptr<Opened_Days> opened_;
    Zone_Table zones_;
    Sealed_Bytes sealed_bytes_;
    // Room for the readings of days to come, kept from days sealed.
    std::vector<std::vector<Record_Digits>> spare_digits_;
    std::int64_t count_ = 0;
    Held_Day* last_day_ = nullptr;
    Day_Key last_key_;
};

} // namespace tazel
