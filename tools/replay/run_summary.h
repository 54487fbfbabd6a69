// What a quiet replay prints at its end instead of a line per tick: the counts a rebuild of the
// logs is checked by.
#pragma once

#include "monitor.h"
#include "tick_outcome.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tazel::replay {

class Run_Summary {
public:
    // After every tick, with what it did.
    void After_Tick(const Tick_Outcome& tick);

    // One line of JSON, with its line end: "ticks"; "processed", the ticks that ended green;
    // "failed", those that ended with a failed update, and "reasons", how many ended with each
    // reason; "stopped", the message of a tick that stopped the program, or null; "records",
    // "dated_logs" and "excursion_files" written; "days", the logging days begun; and the
    // page times of the first and the last page whose timestamp was read, or null.
    std::string Json_Line(const Monitor& m) const;

private:
    long ticks_ = 0;
    long processed_ = 0;
    long failed_ = 0;
    std::map<std::string, long> reasons_;
    std::optional<std::string> stopped_;
    long days_ = 0;
    std::optional<std::string> first_page_time_;
    std::optional<std::string> last_page_time_;
};

} // namespace tazel::replay
