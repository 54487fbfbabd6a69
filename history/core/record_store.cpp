#include "record_store.h"

#include <algorithm>
#include <limits>

namespace tazel {

namespace {

constexpr size_t Minutes_Per_Day = 1440;
// Fields 9 to 20 as the monitor writes them run to about 60 bytes; a day a little over is
// better than one grown to twice its size.
constexpr size_t Usual_Text_Size = 64;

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

Record_Store::Added Record_Store::Add_To_Day(Day_Records& day, const Stored_Record& stored,
                                             std::string_view text) {
    auto& records = day.Records;
    Added added = Added::In_Order;
    auto position = records.end();
    if (!records.empty() && !Before(records.back(), stored.Minute, stored.Zone)) {
        position = std::lower_bound(records.begin(), records.end(), stored,
                                    [](const Stored_Record& r, const Stored_Record& s) {
                                        return Before(r, s.Minute, s.Zone);
                                    });
        if (position->Minute == stored.Minute && position->Zone == stored.Zone)
            return Added::Duplicate;
        added = Added::Out_Of_Order;
    }
    const auto offset = static_cast<std::uint32_t>(day.Text.size());
    day.Text.append(text);
    records.insert(position, stored)->Text_Offset = offset;
    ++count_;
    return added;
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
        auto [it, created] = days_.try_emplace(key, memory_.front().get());
        if (created) {
            // A day holds a record a minute: made to size once, not grown by doubling.
            it->second.Day = key;
            it->second.Records.reserve(Minutes_Per_Day);
            it->second.Text.reserve(Minutes_Per_Day * Usual_Text_Size);
        }
        last_day_ = &it->second;
    }

    Stored_Record stored;
    stored.Minute = record.Minute;
    stored.Text_Size = static_cast<std::uint16_t>(text_size);
    stored.Zone = Zone_Index(record.Time.Zone);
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
    return Add_To_Day(*last_day_, stored, {first.data(), text_size});
}

std::int64_t Record_Store::Merge_From(Record_Store&& later) {
    std::vector<std::uint16_t> zone_of(later.zones_.size());
    bool same_zones = true;
    for (size_t z = 0; z < later.zones_.size(); ++z) {
        zone_of[z] = Zone_Index(later.zones_[z]);
        same_zones = same_zones && zone_of[z] == z;
    }
    std::int64_t duplicates = 0;
    while (!later.days_.empty()) {
        auto node = later.days_.extract(later.days_.begin());
        Day_Records& day = node.mapped();
        if (!same_zones)
            for (auto& r : day.Records)
                r.Zone = zone_of[r.Zone];
        auto here = days_.find(node.key());
        if (here == days_.end()) {
            // Its records stay where they are, in memory this store now keeps.
            count_ += static_cast<std::int64_t>(day.Records.size());
            days_.insert(std::move(node));
            continue;
        }
        for (const auto& r : day.Records)
            if (Add_To_Day(here->second, r, {day.Text.data() + r.Text_Offset, r.Text_Size}) ==
                Added::Duplicate)
                ++duplicates;
    }
    for (auto& memory : later.memory_)
        memory_.push_back(std::move(memory));
    later.memory_.clear();
    later.memory_.push_back(std::make_unique<Block_Memory>());
    later.count_ = 0;
    later.last_day_ = nullptr;
    last_day_ = nullptr;
    return duplicates;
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
    for (const auto& memory : memory_)
        bytes += memory->Bytes_Reserved();
    bytes += static_cast<std::int64_t>(days_.size() * (sizeof(Day_Records) + 4 * sizeof(void*)));
    for (const auto& zone : zones_)
        bytes += static_cast<std::int64_t>(zone.capacity() + sizeof zone);
    return bytes;
}

} // namespace tazel
