// The axes of one day chart, fitted to the span in view and to the room the chart has: round
// value ticks, and time labels on round minutes and hours that thin out as the chart narrows.
#pragma once

#include "chart_scale.h"

#include <QtGlobal>

class QChart;
class QCategoryAxis;
class QValueAxis;

namespace tazel {

// Labels at least this far apart, in pixels: a time label "00:00" and a value label's height.
inline constexpr int Time_Label_Room = 48;
inline constexpr int Value_Label_Room = 22;

// The labels of `axis` at round times from `from_msecs` to `to_msecs`, the time axis's range,
// as many as fit across `width` pixels.
void Fit_Time_Axis(QCategoryAxis* axis, qint64 day_start_msecs, int first_second, int last_second,
                   qreal width);

// The range and ticks of `axis` for values from `low` to `high`, as many ticks as fit in
// `height` pixels, on steps no finer than `finest`.
void Fit_Value_Axis(QValueAxis* axis, double low, double high, double finest, qreal height);

} // namespace tazel
