// Every excursion event of a history, held compactly. Ten years hold a quarter of a million
// events; one by one, with a text for each time's zone and for the extreme, they took 49 MB, a
// third of what a server holds, and writing them a tenth of reading the logs. Here an event takes
// 72 bytes: its times without their zone texts, each zone text kept once, and the extreme's text
// in the event itself when short, as it nearly always is. An event is handed out whole, made
// again from these when asked for.
#pragma once

#include "excursion_events.h"
#include "text_table.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace tazel {

class Event_List;

// Goes through events of a list, each made whole as it is read: it reads as a random-access
// iterator whose elements are values rather than references.
class Event_Iterator {
public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = Excursion_Event;
    using difference_type = std::ptrdiff_t;
    using reference = Excursion_Event;

    Event_Iterator() = default;
    Event_Iterator(const Event_List* list, size_t at) : list_(list), at_(at) {}

    Excursion_Event operator*() const;
    Excursion_Event operator[](difference_type n) const { return *(*this + n); }
    Event_Iterator& operator++() { return ++at_, *this; }
    Event_Iterator operator++(int) { return {list_, at_++}; }
    Event_Iterator& operator--() { return --at_, *this; }
    Event_Iterator operator--(int) { return {list_, at_--}; }
    Event_Iterator& operator+=(difference_type n) { return at_ += static_cast<size_t>(n), *this; }
    Event_Iterator& operator-=(difference_type n) { return at_ -= static_cast<size_t>(n), *this; }
    friend Event_Iterator operator+(Event_Iterator it, difference_type n) { return it += n; }
    friend Event_Iterator operator+(difference_type n, Event_Iterator it) { return it += n; }
    friend Event_Iterator operator-(Event_Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Event_Iterator& a, const Event_Iterator& b) {
        return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const Event_Iterator& a, const Event_Iterator& b) {
        return a.at_ == b.at_;
    }
    friend auto operator<=>(const Event_Iterator& a, const Event_Iterator& b) {
        return a.at_ <=> b.at_;
    }

private:
    const Event_List* list_ = nullptr;
    size_t at_ = 0;
};

class Event_List {
public:
    size_t size() const { return held_.size(); }
    bool empty() const { return held_.empty(); }
    Excursion_Event operator[](size_t i) const;
    Excursion_Event front() const { return (*this)[0]; }
    Excursion_Event back() const { return (*this)[size() - 1]; }
    Event_Iterator begin() const { return {this, 0}; }
    Event_Iterator end() const { return {this, size()}; }

    // What an event's place in time needs, without making it whole.
    Band_Side Side(size_t i) const { return held_[i].Side; }
    Day_Key First_Day(size_t i) const { return Day_Of(held_[i].First); }
    Day_Key Last_Day(size_t i) const { return Day_Of(held_[i].Last); }

    void Push_Back(const Excursion_Event& event);
    // Puts `event` in the last one's place: the open event, as far as it goes now.
    void Set_Back(const Excursion_Event& event);
    // Adds the events of `later` from its `from`th on.
    void Append(const Event_List& later, size_t from = 0);
    void Clear();
    void Reserve(size_t events);

private:
    struct Held_Time {
        std::int16_t Year = 0;
        std::uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
        std::uint32_t Zone = 0; // in texts_
    };
    static Day_Key Day_Of(const Held_Time& t) { return {t.Year, t.Month, t.Day}; }
    static constexpr std::uint8_t Text_Held_Apart = 0xff;
    static constexpr size_t Text_Room = 10;
    struct Held_Event {
        std::int64_t First_Minute = 0;
        std::int64_t Last_Minute = 0;
        std::int32_t Minutes = 0;
        float Extreme = 0;
        Held_Time First, Last, Extreme_At;
        Band_Side Side = Band_Side::Low;
        // The extreme's text in Text when it fits, else Text_Held_Apart and the text's place in
        // texts_ at the start of Text.
        std::uint8_t Text_Size = 0;
        char Text[Text_Room] = {};
    };
    static_assert(sizeof(Held_Event) == 72);

    Held_Event Hold(const Excursion_Event& event);
    Held_Time Hold(const Record_Time& time);
    std::uint32_t Text_Index(std::string_view text);
    Record_Time Whole(const Held_Time& time) const;

    friend class Event_Iterator;
    std::vector<Held_Event> held_;
    // The zone texts and the long extreme texts, each once.
    Text_Table<std::uint32_t> texts_;
};

inline Excursion_Event Event_Iterator::operator*() const {
    return (*list_)[at_];
}

// A run of consecutive events of a list: those that show on a day.
class Event_Range {
public:
    Event_Range() = default;
    Event_Range(const Event_List& list, size_t from, size_t to)
        : list_(&list), from_(from), to_(to) {}

    size_t size() const { return to_ - from_; }
    bool empty() const { return to_ == from_; }
    Excursion_Event operator[](size_t i) const { return (*list_)[from_ + i]; }
    Excursion_Event front() const { return (*this)[0]; }
    Excursion_Event back() const { return (*this)[size() - 1]; }
    Event_Iterator begin() const { return {list_, from_}; }
    Event_Iterator end() const { return {list_, to_}; }
    Band_Side Side(size_t i) const { return list_->Side(from_ + i); }
    // Whether the range holds the list's last event.
    bool Holds_Last() const { return !empty() && to_ == list_->size(); }

private:
    const Event_List* list_ = nullptr;
    size_t from_ = 0, to_ = 0;
};

// The events that show on `day`, from every event in time order.
Event_Range Events_On(const Event_List& events, Day_Key day);

} // namespace tazel
