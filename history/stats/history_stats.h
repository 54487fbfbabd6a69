// The statistics of a span of the days a History holds: its records fed, day by day, to a
// Stats_Builder.
#pragma once

#include "history.h"
#include "span_stats.h"

#include <optional>

namespace tazel {

// Every day from `from` to `to` (inclusive; an open end takes every day on that side).
Span_Stats Stats_Of_History(const History& history, std::optional<Day_Key> from,
                            std::optional<Day_Key> to, const Stats_Options& options = {});

// Feeds one day's records, in the store's order, to `builder`.
void Feed_Day(Stats_Builder& builder, const Record_Store& store, const Day_Records& day);

} // namespace tazel
