#include "event_list.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

Excursion_Event Event(Band_Side side, Record_Time first, Record_Time last, std::string extreme) {
    Excursion_Event e;
    e.Side = side;
    e.First = first;
    e.Last = last;
    e.First_Minute = Minute_Key(first);
    e.Last_Minute = Minute_Key(last);
    e.Minutes = static_cast<int>(e.Last_Minute - e.First_Minute + 1);
    e.Extreme_Text = std::move(extreme);
    e.Extreme = std::stof(e.Extreme_Text);
    e.Extreme_At = last;
    return e;
}

std::string Text(const Excursion_Event& e) {
    return std::string(Side_Text(e.Side)) + " " + Iso_8601_Time(e.First) + "|" + e.First.Zone +
           " " + Iso_8601_Time(e.Last) + "|" + e.Last.Zone + " " + std::to_string(e.First_Minute) +
           " " + std::to_string(e.Last_Minute) + " " + std::to_string(e.Minutes) + " " +
           e.Extreme_Text + " " + std::to_string(e.Extreme) + " " + Iso_8601_Time(e.Extreme_At) +
           "|" + e.Extreme_At.Zone;
}

std::vector<std::string> Texts(const Event_List& list) {
    std::vector<std::string> texts;
    for (const auto& e : list)
        texts.push_back(Text(e));
    return texts;
}

// Each event comes back as it went in: its zone texts (a change of zone within one event, an
// empty one, one of no known zone) and an extreme written too long to keep in the event itself,
// also after another list's events, with texts of their own in another order, join it.
TEST(Event_List, Gives_Back_Each_Event_As_It_Was_Held_Also_After_Another_List_Joins) {
    const std::vector<Excursion_Event> events = {
        Event(Band_Side::Low, {2013, 11, 3, 1, 58, 10, "CDT"}, {2013, 11, 3, 1, 0, 10, "CST"},
              "59.949"),
        Event(Band_Side::High, {2013, 11, 3, 23, 59, 5, ""}, {2013, 11, 4, 0, 1, 5, ""},
              "60.0500000000000001"),
        Event(Band_Side::High, {2013, 11, 5, 9, 0, 0, "Central Time"},
              {2013, 11, 5, 9, 0, 0, "Central Time"}, "60.051"),
        Event(Band_Side::Low, {2013, 11, 6, 9, 0, 0, "CST"}, {2013, 11, 6, 9, 2, 0, "CST"},
              "-0.000000000001"),
    };
    Event_List first, later;
    first.Push_Back(events[0]);
    first.Push_Back(events[3]); // stands in for the open event, then ends as the second
    first.Set_Back(events[1]);
    later.Push_Back(events[0]); // left out when joined
    later.Push_Back(events[2]);
    later.Push_Back(events[3]);
    first.Append(later, 1);

    std::vector<std::string> expected;
    for (const auto& e : events)
        expected.push_back(Text(e));
    EXPECT_EQ(Texts(first), expected);
    EXPECT_EQ(Text(first.back()), expected.back());

    // The days each event shows on: the second runs across midnight.
    const struct {
        Day_Key day;
        size_t count;
        std::string first;
    } days[] = {{{2013, 11, 2}, 0, ""},
                {{2013, 11, 3}, 2, expected[0]},
                {{2013, 11, 4}, 1, expected[1]},
                {{2013, 11, 6}, 1, expected[3]},
                {{2013, 11, 7}, 0, ""}};
    for (const auto& d : days) {
        const Event_Range on_day = Events_On(first, d.day);
        ASSERT_EQ(on_day.size(), d.count) << Day_Text(d.day);
        if (d.count > 0) {
            EXPECT_EQ(Text(on_day.front()), d.first) << Day_Text(d.day);
        }
        const bool last_day = d.day == Day_Key{2013, 11, 6};
        EXPECT_EQ(on_day.Holds_Last(), last_day) << Day_Text(d.day);
    }

    first.Clear();
    EXPECT_TRUE(first.empty());
    first.Push_Back(events[2]);
    EXPECT_EQ(Texts(first), std::vector<std::string>{expected[2]});
}

} // namespace
} // namespace tazel
