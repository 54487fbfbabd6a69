// /metrics in Prometheus' text format: the latest record's readings in base units, its page
// time, the live day's excursions and the reading's own counters. Every label has a fixed set
// of values, so the series never grow in number.
#pragma once

#include "history.h"

#include <string>

namespace tazel {

std::string Metrics_Text(const History& history);

} // namespace tazel
