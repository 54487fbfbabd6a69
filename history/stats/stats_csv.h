// The statistics' tables as CSV, by the rules of the other exports (csv_export.h): a header
// row, RFC 4180 quoting, CR LF line ends, times in ISO 8601 with their offset.
#pragma once

#include "span_stats.h"

#include <ostream>
#include <string_view>

namespace tazel {

// One row a minute of each profile: "hour" (minute 0 to 59 of the hour), then "day",
// "weekdays" and "weekends" (minute 0 to 1439 of the page's clock). Empty cells where a minute
// has no records.
inline constexpr std::string_view Profile_Csv_Header =
    "profile,minute,count,mean_mhz,lowest_mhz,highest_mhz";
// One row a millihertz bin with records: bin k holds deviations from k to k + 1 mHz.
inline constexpr std::string_view Histogram_Csv_Header = "bin_mhz,count";
inline constexpr std::string_view Gaps_Csv_Header = "start,end,minutes";

// Each returns the rows written below the header. Throws std::ios_base::failure when `out`
// cannot be written.
size_t Write_Profile_Csv(const Span_Stats& stats, std::ostream& out);
size_t Write_Histogram_Csv(const Span_Stats& stats, std::ostream& out);
size_t Write_Gaps_Csv(const Span_Stats& stats, std::ostream& out);

} // namespace tazel
