// The one loop body for the monitor's ticks, shared by the window's timer and the replay: runs a
// tick, turns a stop into its outcome, follows the page's notices, and hands the outcome to
// whoever listens (the window's view and feeds, the replay's output and summary).
#pragma once

#include "monitor.h"
#include "page_health.h"
#include "tick_outcome.h"

#include <functional>
#include <vector>

namespace tazel {

class Tick_Runner {
public:
    // The notices are those that started or ended with the tick; none after a stop.
    using Listener = std::function<void(const Tick_Outcome&, const std::vector<Notice_Change>&)>;

    explicit Tick_Runner(Monitor& m) : m_(m) {}

    // Listeners are called in the order they were added.
    void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }

    // Runs one tick and hands its outcome on; returns it. A failure that stops the program comes
    // back as the outcome's Stopped, with what the tick did before it; any other exception is a
    // fault and gets out.
    Tick_Outcome Run();

    const Page_Health& Health() const { return health_; }

private:
    Monitor& m_;
    Page_Health health_;
    std::vector<Listener> listeners_;
};

} // namespace tazel
