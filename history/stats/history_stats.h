// The statistics of a span of the days a History holds: its records fed, day by day, to a
// Stats_Builder.
#pragma once

#include "day_stream.h"
#include "history.h"
#include "span_stats.h"

#include <optional>

namespace tazel {

// Every day from `from` to `to` (inclusive; an open end takes every day on that side).
Span_Stats Stats_Of_History(const History& history, std::optional<Day_Key> from,
                            std::optional<Day_Key> to, const Stats_Options& options = {});

// The same read day by day from the logs, each day dropped once fed: a one-shot export's way.
Span_Stats Stats_Of_Stream(Day_Stream& stream, std::optional<Day_Key> from,
                           std::optional<Day_Key> to, const Stats_Options& options = {});

// Feeds one day's records, in their order, to `builder`.
void Feed_Day(Stats_Builder& builder, const Zone_Table& zones, const Day_Records& day);

} // namespace tazel
