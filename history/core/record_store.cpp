#include "record_store.h"

#include <algorithm>
#include <limits>

namespace tazel {

namespace {

bool Before(const Stored_Record& a, std::int64_t minute, std::uint16_t zone) {
    return a.Minute < minute || (a.Minute == minute && a.Zone < zone);
}

} // namespace

std::uint16_t Record_Store::Zone_Index(std::string_view zone) {
    // A log holds one or two zone texts for months on end.
    if (!zones_.empty() && zones_[last_zone_] == zone)
        return last_zone_;
    const std::string key(zone);
    auto found = zone_index_.find(key);
    if (found == zone_index_.end()) {
        const auto index = static_cast<std::uint16_t>(zones_.size());
        zones_.push_back(key);
        found = zone_index_.emplace(key, index).first;
    }
    last_zone_ = found->second;
    return last_zone_;
}

Record_Store::Added Record_Store::Add(const Record& record) {
    const std::string_view first = record.Text(Record_Field::Frequency);
    const std::string_view last = record.Text(Record_Field::DC_Net);
    const size_t text_size = static_cast<size_t>(last.data() + last.size() - first.data());
    if (text_size > std::numeric_limits<std::uint16_t>::max() ||
        (zones_.size() > std::numeric_limits<std::uint16_t>::max() &&
         zone_index_.find(std::string(record.Time.Zone)) == zone_index_.end()))
        return Added::Not_Placed;

    const Day_Key key = Day_Of(record.Time);
    if (!last_day_ || last_day_->Day != key) {
        auto [it, created] = days_.try_emplace(key);
        if (created)
            it->second.Day = key;
        last_day_ = &it->second;
    }
    Day_Records& day = *last_day_;
    const std::uint16_t zone = Zone_Index(record.Time.Zone);

    auto& records = day.Records;
    Added added = Added::In_Order;
    auto position = records.end();
    if (!records.empty() && !Before(records.back(), record.Minute, zone)) {
        position = std::lower_bound(
            records.begin(), records.end(), record,
            [&](const Stored_Record& r, const Record&) { return Before(r, record.Minute, zone); });
        if (position->Minute == record.Minute && position->Zone == zone)
            return Added::Duplicate;
        added = Added::Out_Of_Order;
    }

    Stored_Record stored;
    stored.Minute = record.Minute;
    stored.Text_Offset = static_cast<std::uint32_t>(day.Text.size());
    stored.Text_Size = static_cast<std::uint16_t>(text_size);
    stored.Zone = zone;
    stored.Hour = record.Time.Hour;
    stored.Clock_Minute = record.Time.Minute;
    stored.Second = record.Time.Second;
    stored.Frequency = record.Frequency;
    stored.Time_Error = record.Time_Error;
    stored.Demand = static_cast<float>(record.Demand);
    stored.Capacity = static_cast<float>(record.Capacity);
    stored.Wind = static_cast<float>(record.Wind);
    stored.Wind_Percent = record.Wind_Percent;
    stored.DC_Net = static_cast<float>(record.DC_Net);
    day.Text.append(first.data(), text_size);
    records.insert(position, stored);
    ++count_;
    return added;
}

const Day_Records* Record_Store::Find_Day(Day_Key day) const {
    const auto found = days_.find(day);
    return found == days_.end() ? nullptr : &found->second;
}

Record_Time Record_Store::Time_Of(const Day_Records& day, const Stored_Record& r) const {
    Record_Time time;
    time.Year = day.Day.Year;
    time.Month = day.Day.Month;
    time.Day = day.Day.Day;
    time.Hour = r.Hour;
    time.Minute = r.Clock_Minute;
    time.Second = r.Second;
    time.Zone = zones_[r.Zone];
    return time;
}

std::string_view Record_Store::Field_Text(const Day_Records& day, const Stored_Record& r,
                                          Record_Field field) const {
    if (field == Record_Field::Zone)
        return zones_[r.Zone];
    const int wanted = static_cast<int>(field) - static_cast<int>(Record_Field::Frequency);
    if (wanted < 0)
        return {};
    std::string_view rest(day.Text.data() + r.Text_Offset, r.Text_Size);
    for (int k = 0; k < wanted; ++k)
        rest.remove_prefix(rest.find(',') + 1);
    return rest.substr(0, rest.find(','));
}

std::int64_t Record_Store::Bytes_Held() const {
    std::int64_t bytes = 0;
    for (const auto& [key, day] : days_)
        bytes += static_cast<std::int64_t>(day.Records.capacity() * sizeof(Stored_Record) +
                                           day.Text.capacity() + sizeof(Day_Records));
    for (const auto& zone : zones_)
        bytes += static_cast<std::int64_t>(zone.capacity() + sizeof zone);
    return bytes;
}

} // namespace tazel
