// The frequency band the records are judged by. A minute outside it is an excursion for the
// monitor's lists and files, for the history's events and for the alerts alike, so the limits
// and the test live here once.
#pragma once

#include <string>

namespace tazel {

inline constexpr double Band_Low_Hz = 59.95;
inline constexpr double Band_High_Hz = 60.05;

// A frequency is outside unless it lies strictly between the limits, both compared as singles
// (the monitor holds frequencies as singles), so exactly 59.95 or 60.05 is outside.
bool Outside_Band(float frequency);

// A limit as people read it: "59.95".
std::string Band_Limit_Text(double limit);

} // namespace tazel
