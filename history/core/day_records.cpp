#include "day_records.h"

#include <algorithm>

namespace tazel {

namespace {

bool Before(const Stored_Record& a, const Stored_Record& b) {
    return a.Minute < b.Minute || (a.Minute == b.Minute && a.Zone < b.Zone);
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

Day_Added Add_To_Day(Day_Records& day, const Stored_Record& stored, std::string_view text) {
    auto& records = day.Records;
    Day_Added added = Day_Added::In_Order;
    auto position = records.end();
    // Nearly every record read comes after the last of its day: no search for those.
    if (!records.empty() && !Before(records.back(), stored)) {
        position = std::lower_bound(records.begin(), records.end(), stored, Before);
        if (position->Minute == stored.Minute && position->Zone == stored.Zone)
            return Day_Added::Duplicate;
        added = Day_Added::Out_Of_Order;
    }
    const auto offset = static_cast<std::uint32_t>(day.Text.size());
    day.Text.append(text);
    records.insert(position, stored)->Text_Offset = offset;
    return added;
}

} // namespace tazel
