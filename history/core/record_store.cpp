#include "record_store.h"

#include <algorithm>
#include <limits>
#include <utility>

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

Record_Store::Record_Store(Summarise_Sealed summarise)
    : summarise_(summarise), opened_(std::make_unique<Opened_Days>()) {}
Record_Store::Record_Store(Record_Store&&) noexcept = default;
Record_Store& Record_Store::operator=(Record_Store&&) noexcept = default;
Record_Store::~Record_Store() = default;

void Record_Store::Seal(Day_Key key, Held_Day& held) {
    const bool digits_whole = held.digits_.size() == held.open_->Records.size();
    held.sealed_ = sealed_bytes_.Keep(
        Seal_Day(*held.open_, digits_whole ? std::span<const Record_Digits>(held.digits_)
                                           : std::span<const Record_Digits>()));
    held.digits_.clear();
    spare_digits_.push_back(std::move(held.digits_));
    held.digits_ = {};
    if (summarise_)
        held.summary_ = summarise_(zones_, *held.open_);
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
    Drop_Sealed(held);
    held.summary_.reset();
    held.open_ = std::move(day);
    if (!spare_digits_.empty()) {
        held.digits_ = std::move(spare_digits_.back());
        spare_digits_.pop_back();
    } else {
        held.digits_.reserve(Minutes_Per_Day);
    }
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

void Record_Store::Drop_Sealed(Held_Day& held) {
    sealed_bytes_.Drop(std::exchange(held.sealed_, {}));
    if (!sealed_bytes_.Worth_Keeping_Anew())
        return;
    // Every day is copied before any is pointed at its copy: a copy that fails for want of
    // memory leaves the days as they were, not pointing into blocks that go with `anew`.
    Sealed_Bytes anew;
    std::vector<std::pair<Held_Day*, std::string_view>> copies;
    for (auto& [key, day] : days_)
        if (!day.sealed_.empty())
            copies.emplace_back(&day, anew.Keep(day.sealed_));
    for (auto& [day, copy] : copies)
        day->sealed_ = copy;
    sealed_bytes_ = std::move(anew);
}

Record_Store::Added Record_Store::Add_To_Day(Day_Key key, Held_Day& held,
                                             const Stored_Record& stored, std::string_view text,
                                             const Record_Digits* digits) {
    Day_Records& day = Open_For_Adding(key, held);
    const bool digits_whole = held.digits_.size() == day.Records.size();
    const Day_Added added = tazel::Add_To_Day(day, stored, text);
    if (added == Day_Added::Duplicate)
        return Added::Duplicate;
    ++held.count_;
    ++count_;
    // A record placed before others, or without its readings, leaves the day's text to be read
    // again when it is sealed.
    if (digits_whole && digits && added == Day_Added::In_Order)
        held.digits_.push_back(*digits);
    else
        held.digits_.clear();
    return added == Day_Added::In_Order ? Added::In_Order : Added::Out_Of_Order;
}

Record_Store::Added Record_Store::Add(const Record& record) {
    std::string_view text;
    const auto stored = Make_Stored_Record(record, zones_, text);
    if (!stored)
        return Added::Not_Placed;
    const Day_Key key = Day_Of(record.Time);
    if (!last_day_ || last_key_ != key) {
        last_day_ = &days_[key];
        last_key_ = key;
    }
    return Add_To_Day(key, *last_day_, *stored, text, &record.Digits);
}

std::int64_t Record_Store::Merge_From(Record_Store&& later) {
    std::vector<std::uint16_t> zone_of(later.zones_.Count());
    bool same_zones = true;
    for (size_t z = 0; z < zone_of.size(); ++z) {
        // Two stores of at most 65,536 zone texts each: the second's that do not fit take the
        // last place, as no log ever comes near.
        zone_of[z] = zones_.Index(later.zones_.Text(static_cast<std::uint16_t>(z)))
                         .value_or(std::numeric_limits<std::uint16_t>::max());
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
            later.sealed_bytes_.Drop(std::exchange(theirs.sealed_, {}));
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
            if (Add_To_Day(key, here->second, r, {records.Text.data() + r.Text_Offset, r.Text_Size},
                           nullptr) == Added::Duplicate)
                ++duplicates;
        later.sealed_bytes_.Drop(std::exchange(theirs.sealed_, {}));
    }
    // The sealed days taken as they were stay where they are, now this store's.
    sealed_bytes_.Adopt(std::move(later.sealed_bytes_));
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

std::int64_t Record_Store::Bytes_Held() const {
    // A map node is the day, its key and three pointers besides.
    constexpr std::int64_t Node_Bytes = sizeof(Held_Day) + sizeof(Day_Key) + 4 * sizeof(void*);
    std::int64_t bytes = opened_->Bytes();
    for (const auto& [key, held] : days_) {
        bytes +=
            Node_Bytes + static_cast<std::int64_t>(held.digits_.capacity() * sizeof(Record_Digits));
        if (held.open_)
            bytes += static_cast<std::int64_t>(
                sizeof(Day_Records) + held.open_->Records.capacity() * sizeof(Stored_Record) +
                held.open_->Text.capacity());
    }
    for (const auto& spare : spare_digits_)
        bytes += static_cast<std::int64_t>(spare.capacity() * sizeof(Record_Digits));
    return bytes + sealed_bytes_.Bytes_Held() + zones_.Bytes_Held();
}

} // namespace tazel
