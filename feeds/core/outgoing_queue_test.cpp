/*
 * Tests the bounded queue in two ways: a table of push sequences, each into a fresh queue of
 * capacity three, checks which payloads leave, in what order, and how many events are counted as
 * lost; a second test checks that a message popped and then put back with Push_Front leaves first.
 */
#include "outgoing_queue.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// A retained QoS 0 state message; the queue itself only ever looks at Kind, so topic, retain and
// QoS do not change the outcome.
Outgoing_Message State(std::string payload) {
    return {Message_Kind::State, "p/state", std::move(payload), true, 0};
}
Outgoing_Message Event(std::string payload) {
    return {Message_Kind::Event, "p/excursion", std::move(payload), false, 1};
}

// Single-letter payloads concatenated in pop order, so a whole leaving order compares as one
// string such as "Ebc".
std::string Drain(Outgoing_Queue& queue) {
    std::string order;
    while (auto m = queue.Pop())
        order += m->Payload;
    return order;
}

TEST(Outgoing_Queue, WhenFullOlderStatesGiveWayAndEventsStay) {
    struct Case {
        const char* name;
        std::vector<Outgoing_Message> pushed;
        std::string left; // payloads in the order they leave
        std::size_t events_lost;
    } cases[] = {
        {"room for all", {State("a"), Event("E"), State("b")}, "aEb", 0},
        {"the oldest state goes", {State("a"), Event("E"), State("b"), State("c")}, "Ebc", 0},
        {"an event pushes out a state", {State("a"), State("b"), Event("E"), Event("F")}, "bEF", 0},
        {"only events: a new state is not queued",
         {Event("E"), Event("F"), Event("G"), State("a")},
         "EFG",
         0},
        {"only events: the oldest event gives way to a new one, and is counted",
         {Event("E"), Event("F"), Event("G"), Event("H")},
         "FGH",
         1},
    };
    for (const auto& c : cases) {
        // Capacity three: in "the oldest state goes", a, E and b fill it, c finds it full and a is
        // dropped; in the all-events cases, state a is refused outright, while H drops E and
        // counts one loss.
        Outgoing_Queue queue(3);
        for (const auto& m : c.pushed)
            queue.Push(m);
        EXPECT_EQ(queue.Events_Lost(), c.events_lost) << c.name;
        EXPECT_EQ(Drain(queue), c.left) << c.name;
    }
}

TEST(Outgoing_Queue, AMessageTakenBackGoesFirst) {
    Outgoing_Queue queue(4);
    queue.Push(Event("E"));
    queue.Push(State("a"));
    // Pop takes E, leaving only state a, so Holds_State is true.
    auto first = queue.Pop();
    ASSERT_TRUE(first);
    EXPECT_TRUE(queue.Holds_State());
    queue.Push_Front(*first);
    EXPECT_EQ(Drain(queue), "Ea");
    // Draining empties the queue, so no state is left.
    EXPECT_FALSE(queue.Holds_State());
}

} // namespace
} // namespace tazel
