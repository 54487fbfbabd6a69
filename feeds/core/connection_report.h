// The MQTT connection's course as a person reading the standard error wants it: one line when
// it changes (connected, refused for a reason, lost), never one per attempt or per tick, and the
// wait before the next attempt, growing while the broker stays away.
#pragma once

#include <optional>
#include <string>

namespace tazel {

class Connection_Report {
public:
    explicit Connection_Report(std::string broker) : broker_(std::move(broker)) {}

    // Each gives the line to write, or nothing when it says what the last line said.
    std::optional<std::string> Connected();
    // An attempt that failed; `why` says how ("Connection refused", "not authorised").
    std::optional<std::string> Attempt_Failed(const std::string& why);
    // A connection that was up and went down.
    std::optional<std::string> Lost(const std::string& why);

private:
    std::optional<std::string> Tell(std::string state, std::string line);

    std::string broker_;
    std::string told_; // the state the last line told
};

// Seconds before the next attempt: 1, 2, 4, ... up to a minute; back to 1 once connected.
class Back_Off {
public:
    int Next() {
        const int wait = wait_;
        wait_ = wait_ * 2 > Longest ? Longest : wait_ * 2;
        return wait;
    }
    void Reset() { wait_ = 1; }

    static constexpr int Longest = 60;

private:
    int wait_ = 1;
};

} // namespace tazel
