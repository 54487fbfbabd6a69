// The messages waiting for the broker, bounded: while the broker is away or slow, older state
// messages give way to newer ones (the latest state is what matters, and it is kept apart for
// every new connection), while event messages, each of which says something no later message
// repeats, are kept.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace tazel {

enum class Message_Kind { State, Event };

struct Outgoing_Message {
    Message_Kind Kind = Message_Kind::State;
    std::string Topic;
    std::string Payload;
    bool Retain = false;
    int Qos = 0;
};

class Outgoing_Queue {
public:
    explicit Outgoing_Queue(std::size_t capacity) : capacity_(capacity) {}

    // When full, the oldest state message gives way; a queue full of events gives up its
    // oldest event only for another event, and counts it as lost.
    void Push(Outgoing_Message message);
    std::optional<Outgoing_Message> Pop();
    // Puts a message taken but not sent back where it was, ahead of the rest.
    void Push_Front(Outgoing_Message message);

    std::size_t Size() const { return messages_.size(); }
    bool Empty() const { return messages_.empty(); }
    bool Holds_State() const;
    std::size_t Events_Lost() const { return events_lost_; }

private:
    bool Drop_Oldest(Message_Kind kind);

    std::size_t capacity_;
    std::deque<Outgoing_Message> messages_;
    std::size_t events_lost_ = 0;
};

} // namespace tazel
