// The monitor's own health in Prometheus' text format: how its updates go, why those that fail
// fail, the page's time and the notices in force. Built once after each tick; a scrape is
// answered from that text and never reaches the tick's state.
#pragma once

#include "page_health.h"
#include "page_reading.h"
#include "tick_outcome.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

// The label a failed update is counted under; the set is fixed, so the series never grow.
std::string_view Failure_Class_Label(Failure_Class failure);

class Monitor_Metrics {
public:
    explicit Monitor_Metrics(std::string version) : version_(std::move(version)) {}

    // After each tick that returned normally: its outcome, the reading it made, the notices in
    // force after it, and the clock's time then in Unix seconds.
    void After_Tick(const Tick_Outcome& tick, const Page_Reading& reading,
                    const Page_Health& health, double now);

    // Seconds the fetcher that finished last took, from its start to its end; none until one
    // has finished.
    void Set_Fetch_Duration(std::optional<double> seconds) { fetch_duration_ = seconds; }

    // The exposition; every series is there from the start, at 0, except the times, which are
    // missing until they are known (a 0 would read as 1970).
    std::string Text() const;

private:
    static constexpr int Failure_Classes = 5; // Failure_Class without None
    static constexpr int Notice_Kinds = 3;

    std::string version_;
    long long processed_ = 0;
    std::array<long long, Failure_Classes> failed_{};
    std::optional<double> last_update_;
    std::optional<double> last_processed_;
    std::optional<double> page_time_;
    std::optional<double> fetch_duration_;
    std::array<bool, Notice_Kinds> notices_{};
};

// The page's "Last Updated" time as a Unix time, when the reading has one: the instant for a
// zone the records know, the local time counted as UTC for any other (as the web view's
// record time does).
std::optional<double> Page_Unix_Time(const Page_Reading& reading);

} // namespace tazel
