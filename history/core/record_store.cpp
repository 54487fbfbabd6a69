#include "record_store.h"

#include "day_seal.h"

#include <algorithm>
#include <limits>

namespace tazel {

namespace {

constexpr size_t Minutes_Per_Day = 1440;
// Fields 9 to 20 as the monitor writes them run to about 60 bytes; a day a little over is
// better than one grown to twice its size.
constexpr size_t Usual_Text_Size = 64;

} // namespace

// A page looked at opens its day once, not at each of its questions (the day, its summary,
// its neighbours), and the few days a user goes back and forth between stay open.
struct Record_Store::Opened_Days {
    static constexpr size_t Kept = 8;

    std::shared_ptr<const Day_Records> Find(Day_Key key) {
        std::lock_guard lock(Lock);
        for (auto it = Days.begin(); it != Days.end(); ++it)
            if (it->first == key) {
                Days.splice(Days.begin(), Days, it);
                return it->second;
            }
        return nullptr;
    }
    void Keep(Day_Key key, std::shared_ptr<const Day_Records> day) {
        std::lock_guard lock(Lock);
        Days.remove_if([&](const auto& d) { return d.first == key; });
        Days.emplace_front(key, std::move(day));
        if (Days.size() > Kept)
            Days.pop_back();
    }
    void Forget(Day_Key key) {
        std::lock_guard lock(Lock);
        Days.remove_if([&](const auto& d) { return d.first == key; });
    }
    void Forget_All() {
        std::lock_guard lock(Lock);
        Days.clear();
    }
    std::int64_t Bytes() {
        std::lock_guard lock(Lock);
        std::int64_t bytes = 0;
        for (const auto& [key, day] : Days)
            bytes += static_cast<std::int64_t>(day->Records.capacity() * sizeof(Stored_Record) +
                                               day->Text.capacity());
        return bytes;
    }

    std::mutex Lock;
    std::list<std::pair<Day_Key, std::shared_ptr<const Day_Records>>> Days; // last used first
};

Record_Store::Record_Store(Summarise summarise)
    : opened_(std::make_unique<Opened_Days>()), summarise_(std::move(summarise)) {}
Record_Store::Record_Store(Record_Store&&) noexcept = default;
Record_Store& Record_Store::operator=(Record_Store&&) noexcept = default;
Record_Store::~Record_Store() = default;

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

void Record_Store::Seal(Day_Key key, Held_Day& held) {
    held.sealed_ = Seal_Day(*held.open_);
    if (summarise_)
        held.summary_ = summarise_(*this, *held.open_);
    // What was just sealed is the likeliest day to be asked for next: the day before the one
    // being read, or the one a page shows.
    opened_->Keep(key, std::move(held.open_));
    held.open_.reset();
    open_days_.erase(key);
}

Day_Records& Record_Store::Open_For_Adding(Day_Key key, Held_Day& held) {
    if (held.open_)
        return *held.open_;
    auto day = std::make_shared<Day_Records>();
    day->Day = key;
    if (held.count_ > 0)
        Open_Sealed_Day(held.sealed_, *day);
    // A day holds a record a minute: made to size once, not grown by doubling.
    day->Records.reserve(std::max(Minutes_Per_Day, day->Records.size() + 1));
    day->Text.reserve(std::max(Minutes_Per_Day * Usual_Text_Size, day->Text.size() + 256));
    std::string().swap(held.sealed_);
    held.summary_.reset();
    held.open_ = std::move(day);
    // Whoever holds the day as it was keeps it so; the next to find it sees what is added.
    opened_->Forget(key);
    open_days_.insert(key);
    while (open_days_.size() > Open_Days_Kept) {
        auto oldest = open_days_.begin();
        if (*oldest == key)
            ++oldest;
        const Day_Key done = *oldest;
        Seal(done, days_.at(done));
    }
    return *held.open_;
}

Record_Store::Added Record_Store::Add_To_Day(Day_Key key, Held_Day& held,
                                             const Stored_Record& stored, std::string_view text) {
    const Day_Added added = tazel::Add_To_Day(Open_For_Adding(key, held), stored, text);
    if (added == Day_Added::Duplicate)
        return Added::Duplicate;
    ++held.count_;
    ++count_;
    return added == Day_Added::In_Order ? Added::In_Order : Added::Out_Of_Order;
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
    if (!last_day_ || last_key_ != key) {
        last_day_ = &days_[key];
        last_key_ = key;
    }

    Stored_Record stored;
    stored.Minute = record.Minute;
    stored.Text_Size = static_cast<std::uint16_t>(text_size);
    stored.Zone = Zone_Index(record.Time.Zone);
    stored.Hour = record.Time.Hour;
    stored.Clock_Minute = record.Time.Minute;
    stored.Second = record.Time.Second;
    Take_Readings(record, stored);
    return Add_To_Day(key, *last_day_, stored, {first.data(), text_size});
}

std::int64_t Record_Store::Merge_From(Record_Store&& later) {
    std::vector<std::uint16_t> zone_of(later.zones_.size());
    bool same_zones = true;
    for (size_t z = 0; z < later.zones_.size(); ++z) {
        zone_of[z] = Zone_Index(later.zones_[z]);
        same_zones = same_zones && zone_of[z] == z;
    }
    std::int64_t duplicates = 0;
    Day_Records opened;
    while (!later.days_.empty()) {
        auto node = later.days_.extract(later.days_.begin());
        const Day_Key key = node.key();
        Held_Day& theirs = node.mapped();
        if (!same_zones) {
            auto day = std::make_shared<Day_Records>(View_Of(key, theirs, opened));
            for (auto& r : day->Records)
                r.Zone = zone_of[r.Zone];
            theirs.open_ = std::move(day);
            std::string().swap(theirs.sealed_);
            theirs.summary_.reset();
        }
        auto here = days_.find(key);
        if (here == days_.end()) {
            // Its records stay as they are, sealed or whole.
            count_ += theirs.count_;
            const bool open = theirs.open_ != nullptr;
            days_.insert(std::move(node));
            if (open) {
                open_days_.insert(key);
                while (open_days_.size() > Open_Days_Kept) {
                    const Day_Key done = *open_days_.begin();
                    Seal(done, days_.at(done));
                }
            }
            continue;
        }
        const Day_Records& records = View_Of(key, theirs, opened);
        for (const auto& r : records.Records)
            if (Add_To_Day(key, here->second, r,
                           {records.Text.data() + r.Text_Offset, r.Text_Size}) == Added::Duplicate)
                ++duplicates;
    }
    later.open_days_.clear();
    later.opened_->Forget_All();
    later.count_ = 0;
    later.last_day_ = nullptr;
    last_day_ = nullptr;
    return duplicates;
}

const Day_Records& Record_Store::View_Of(Day_Key key, const Held_Day& held,
                                         Day_Records& opened) const {
    if (held.open_)
        return *held.open_;
    opened.Day = key;
    Open_Sealed_Day(held.sealed_, opened);
    return opened;
}

std::shared_ptr<const Day_Records> Record_Store::Find_Day(Day_Key key) const {
    const auto found = days_.find(key);
    if (found == days_.end())
        return nullptr;
    const Held_Day& held = found->second;
    if (held.open_)
        return held.open_;
    if (auto day = opened_->Find(key))
        return day;
    auto day = std::make_shared<Day_Records>();
    day->Day = key;
    Open_Sealed_Day(held.sealed_, *day);
    opened_->Keep(key, day);
    return day;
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
    // A map node is the day, its key and three pointers besides.
    constexpr std::int64_t Node_Bytes = sizeof(Held_Day) + sizeof(Day_Key) + 4 * sizeof(void*);
    std::int64_t bytes = opened_->Bytes();
    for (const auto& [key, held] : days_) {
        bytes += Node_Bytes + static_cast<std::int64_t>(held.sealed_.capacity());
        if (held.open_)
            bytes += static_cast<std::int64_t>(
                sizeof(Day_Records) + held.open_->Records.capacity() * sizeof(Stored_Record) +
                held.open_->Text.capacity());
    }
    for (const auto& zone : zones_)
        bytes += static_cast<std::int64_t>(zone.capacity() + sizeof zone);
    return bytes;
}

} // namespace tazel
