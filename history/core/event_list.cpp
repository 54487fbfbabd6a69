/*
 * Packs each Excursion_Event into a fixed-size Held_Event and unpacks it on every read. Zone
 * texts, and extreme texts longer than Text_Room, go into texts_ once each and are named by index.
 * Shorter extreme texts are copied into the event itself. Append carries those indices over from
 * another list, and Events_On finds a day's events by two binary searches over the held days.
 */
#include "event_list.h"

#include "huge_pages.h"

#include <algorithm>
#include <cstring>
#include <ranges>

namespace tazel {

// The iterator hands out values rather than references, yet it still has to meet the random-access
// concepts for ranges algorithms to accept it.
static_assert(std::random_access_iterator<Event_Iterator>);
static_assert(std::ranges::random_access_range<Event_List>);

std::uint32_t Event_List::Text_Index(std::string_view text) {
    // Fewer events than four billion, each with four texts at most: the table never fills.
    return texts_.Index(text).value();
}

Event_List::Held_Time Event_List::Hold(const Record_Time& time) {
    return {time.Year,   time.Month,           time.Day, time.Hour, time.Minute,
            time.Second, Text_Index(time.Zone)};
}

Event_List::Held_Event Event_List::Hold(const Excursion_Event& event) {
    Held_Event held;
    held.First_Minute = event.First_Minute;
    held.Last_Minute = event.Last_Minute;
    held.Minutes = event.Minutes;
    held.Extreme = event.Extreme;
    held.First = Hold(event.First);
    held.Last = Hold(event.Last);
    held.Extreme_At = Hold(event.Extreme_At);
    held.Side = event.Side;
    const std::string& text = event.Extreme_Text;
    // The 6 bytes of "59.949" are copied in with Text_Size 6, while a 19-byte text has its index
    // in texts_ stored instead. Text_Held_Apart is 0xff, above Text_Room, so it never matches a
    // real size.
    if (text.size() <= Text_Room) {
        held.Text_Size = static_cast<std::uint8_t>(text.size());
        std::memcpy(held.Text, text.data(), text.size());
    } else {
        held.Text_Size = Text_Held_Apart;
        const std::uint32_t index = Text_Index(text);
        // memcpy is used because Text is a char array with no alignment for a uint32_t.
        std::memcpy(held.Text, &index, sizeof index);
    }
    return held;
}

Record_Time Event_List::Whole(const Held_Time& time) const {
    return {time.Year,
            time.Month,
            time.Day,
            time.Hour,
            time.Minute,
            time.Second,
            std::string(texts_.Text(time.Zone))};
}

Excursion_Event Event_List::operator[](size_t i) const {
    const Held_Event& held = held_[i];
    Excursion_Event event;
    event.Side = held.Side;
    event.First = Whole(held.First);
    event.Last = Whole(held.Last);
    event.First_Minute = held.First_Minute;
    event.Last_Minute = held.Last_Minute;
    event.Minutes = held.Minutes;
    if (held.Text_Size == Text_Held_Apart) {
        std::uint32_t index = 0;
        std::memcpy(&index, held.Text, sizeof index);
        event.Extreme_Text = texts_.Text(index);
    } else {
        // The inline text has no terminator, so exactly Text_Size bytes are taken.
        event.Extreme_Text.assign(held.Text, held.Text_Size);
    }
    event.Extreme = held.Extreme;
    event.Extreme_At = Whole(held.Extreme_At);
    return event;
}

void Event_List::Push_Back(const Excursion_Event& event) {
    held_.push_back(Hold(event));
}

void Event_List::Set_Back(const Excursion_Event& event) {
    // Needs a non-empty list.
    held_.back() = Hold(event);
}

void Event_List::Append(const Event_List& later, size_t from) {
    // The later list's texts by their places here.
    std::vector<std::uint32_t> index(later.texts_.Count());
    // Every text of later is indexed here first, and one already present is found rather than
    // added. This way index maps later's positions to this list's even when the two tables hold
    // them in different orders.
    for (size_t t = 0; t < index.size(); ++t)
        index[t] = Text_Index(later.texts_.Text(static_cast<std::uint32_t>(t)));
    // The min keeps the count from underflowing when from exceeds later's size; in that case
    // nothing is appended.
    held_.reserve(held_.size() + later.size() - std::min(from, later.size()));
    for (size_t i = from; i < later.size(); ++i) {
        Held_Event held = later.held_[i];
        held.First.Zone = index[held.First.Zone];
        held.Last.Zone = index[held.Last.Zone];
        held.Extreme_At.Zone = index[held.Extreme_At.Zone];
        if (held.Text_Size == Text_Held_Apart) {
            std::uint32_t text = 0;
            std::memcpy(&text, held.Text, sizeof text);
            text = index[text];
            std::memcpy(held.Text, &text, sizeof text);
        }
        held_.push_back(held);
    }
}

void Event_List::Clear() {
    held_.clear();
    // Resetting the table restarts the text indices, so it has to be cleared together with held_.
    texts_ = {};
}

Event_Range Events_On(const Event_List& events, Day_Key day) {
    // Events do not overlap and come in time order, so both their first and last days rise.
    const auto places = std::views::iota(size_t{0}, events.size());
    // first is the first event ending on or after day, and last is the first one after it that
    // starts after day. With events on Nov 3, Nov 3–4, Nov 5 and Nov 6, day Nov 4 gives first 1
    // and last 2.
    const auto first =
        std::ranges::partition_point(places, [&](size_t i) { return events.Last_Day(i) < day; });
    const auto last = std::ranges::partition_point(
        first, places.end(), [&](size_t i) { return events.First_Day(i) <= day; });
    return {events, static_cast<size_t>(first - places.begin()),
            static_cast<size_t>(last - places.begin())};
}

void Event_List::Reserve(size_t events) {
    // Reserve only grows: a smaller request keeps the current buffer, and only a newly reserved
    // buffer is passed to Advise_Huge_Pages.
    if (events <= held_.capacity())
        return;
    held_.reserve(events);
    Advise_Huge_Pages(held_.data(), held_.capacity() * sizeof(Held_Event));
}

} // namespace tazel
