// The statistics of a span as JSON text: what --stats-json writes, and what the web view and
// the window can hand on unchanged. The keys and their meaning are listed in the README's
// "Statistics" section and only ever gain new ones; "format" names the layout.
#pragma once

#include "span_stats.h"

#include <string>

namespace tazel {

inline constexpr const char* Stats_Json_Format = "tazel-morvish-stats/1";

std::string Stats_Json(const Span_Stats& stats);

} // namespace tazel
