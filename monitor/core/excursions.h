// Minutes whose frequency lies outside the normal band: listed in time order and by
// frequency, saved to a day file at each change of day, and cut back when the list grows long.
#pragma once

#include "frequency_band.h"
#include "monitor.h"

#include <string>

namespace tazel {

// An excursion entry for the reading under way, e.g. "59.948,2013,004,Jan_04,14:05".
std::string Excursion_Entry(const Page_Reading& r);

void Check_Excursion(Monitor& m);
void Write_Excursion_File(Monitor& m);
void Trim_Excursion_Lists(Monitor& m);

inline constexpr int Excursion_List_Limit = 110;
inline constexpr int Excursion_List_Kept = 100;

} // namespace tazel
