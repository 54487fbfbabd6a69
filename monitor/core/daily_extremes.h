// The day's highest and lowest demand, wind, wind share and frequency, with the minute each
// was first reached.
#pragma once

#include "monitor.h"

namespace tazel {

void Reset_Daily_Extremes(Monitor& m);
// Once per recorded minute; computes WIND_PERCENT and runs the excursion check on the way.
void Update_Daily_Extremes(Monitor& m);

} // namespace tazel
