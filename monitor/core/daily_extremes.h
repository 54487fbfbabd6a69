// The day's highest and lowest demand, wind, wind share and frequency, with the minute each
// was first reached. The minute step runs these in the order its record needs; every comparison
// is strict, so an equal value keeps the first minute it was reached.
#pragma once

#include "monitor.h"

namespace tazel {

void Reset_Daily_Extremes(Monitor& m);

void Update_Load_And_Wind_Extremes(Monitor& m);
// (WIND / LOAD) x 100, the division first, both in double, stored as a single. Throws a division
// by zero for a demand of 0 and an overflow for a share no single can hold.
float Wind_Percent(std::int32_t wind, float load);
// Shows the minute's share and the "GO WIND!" label, colours the share box, and keeps the
// share's extremes.
void Update_Wind_Percent_Extremes(Monitor& m);
// Also colours the frequency box when the frequency falls to 59.9 Hz.
void Update_Min_Daily_Freq(Monitor& m);
void Update_Max_Daily_Freq(Monitor& m);
// Writes the eight max/min boxes once every extreme is up to date.
void Show_Daily_Extremes(Monitor& m);

} // namespace tazel
