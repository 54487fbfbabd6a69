#include "outgoing_queue.h"

#include <algorithm>

namespace tazel {

bool Outgoing_Queue::Drop_Oldest(Message_Kind kind) {
    const auto oldest = std::find_if(messages_.begin(), messages_.end(),
                                     [kind](const auto& m) { return m.Kind == kind; });
    if (oldest == messages_.end())
        return false;
    messages_.erase(oldest);
    return true;
}

void Outgoing_Queue::Push(Outgoing_Message message) {
    if (messages_.size() >= capacity_ && !Drop_Oldest(Message_Kind::State)) {
        // Only events are waiting. A new state is not needed in the queue (the latest is kept
        // for the next connection); a new event outweighs the oldest one.
        if (message.Kind == Message_Kind::State)
            return;
        Drop_Oldest(Message_Kind::Event);
        ++events_lost_;
    }
    messages_.push_back(std::move(message));
}

std::optional<Outgoing_Message> Outgoing_Queue::Pop() {
    if (messages_.empty())
        return std::nullopt;
    Outgoing_Message message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

void Outgoing_Queue::Push_Front(Outgoing_Message message) {
    messages_.push_front(std::move(message));
}

bool Outgoing_Queue::Holds_State() const {
    return std::any_of(messages_.begin(), messages_.end(),
                       [](const auto& m) { return m.Kind == Message_Kind::State; });
}

} // namespace tazel
