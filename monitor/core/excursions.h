// Minutes whose frequency lies outside the normal band: listed in time order and by
// frequency, saved to a day file at each change of day, and cut back when the list grows long.
#pragma once

#include "monitor.h"

#include <string>

namespace tazel {

// The band's one test, shared with every reader of the records: a frequency is outside unless
// it lies strictly between the limits, both compared as singles, so exactly 59.95 or 60.05 is
// outside.
bool Outside_Band(float frequency);
// Its limits, in hertz, for whoever draws the band.
inline constexpr float Band_Low_Hz = 59.95f;
inline constexpr float Band_High_Hz = 60.05f;

// An excursion entry for the reading under way, e.g. "59.948,2013,004,Jan_04,14:05".
std::string Excursion_Entry(const Page_Reading& r);

void Check_Excursion(Monitor& m);
void Write_Excursion_File(Monitor& m);
void Trim_Excursion_Lists(Monitor& m);

inline constexpr int Excursion_List_Limit = 110;
inline constexpr int Excursion_List_Kept = 100;

} // namespace tazel
