/*
 * Turns connection events into report lines. Each event builds a state key and a line, and Tell
 * returns the line only when the key differs from the last one reported, so a repeated event
 * prints once.
 */
#include "connection_report.h"

namespace tazel {

namespace {

// The library's texts end in a full stop; the line goes on after them.
std::string Clause(std::string why) {
    // Every trailing stop goes, so "was lost." ends as "was lost", and a reason made only of stops
    // becomes empty.
    while (!why.empty() && why.back() == '.')
        why.pop_back();
    return why;
}

} // namespace

std::optional<std::string> Connection_Report::Tell(std::string state, std::string line) {
    // told_ starts empty and every key built here is non-empty, so the first event always reports.
    if (state == told_)
        return std::nullopt;
    told_ = std::move(state);
    return "mqtt: " + line;
}

std::optional<std::string> Connection_Report::Connected() {
    return Tell("connected", "connected to " + broker_);
}

std::optional<std::string> Connection_Report::Attempt_Failed(const std::string& reason) {
    // The trimmed reason is part of the key, so a new reason while failing makes a new line.
    const std::string why = Clause(reason);
    return Tell("failed: " + why, "cannot connect to " + broker_ + ": " + why +
                                      "; trying again, less often while it fails");
}

std::optional<std::string> Connection_Report::Lost(const std::string& reason) {
    const std::string why = Clause(reason);
    return Tell("lost: " + why, "lost the connection to " + broker_ + ": " + why +
                                    "; reconnecting, less often while it fails");
}

} // namespace tazel
