// Reading the page: one pass per line of the loaded web file, looking in each for the
// "Last Updated" timestamp and for the ten labelled readings.
#pragma once

#include "monitor.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tazel {

// Scans Tazel_Wind_File_Listbox into m.Reading, showing the minute and five readings on the
// way. Throws Run_Time_Error at the first value that cannot be read; what was shown stays.
void Scan_Page(Monitor& m);

// The page's timestamp as it stood on the page, "Jan 04 2013 14:05:30 CST".
std::string Page_Time_Text(const Page_Reading& r);

inline constexpr int Reading_Count = 10;
// The label of the index-th reading, in the order the scan tests them ("Current Frequency"
// first); bit `index` of Page_Reading::Labels_Found tells whether the page gave it.
std::string_view Reading_Label(int index);

// 1 to 12 for "Jan" to "Dec" (exact, case-sensitive), 99 for any other text.
std::int16_t Month_Number(std::string_view month_name);

} // namespace tazel
