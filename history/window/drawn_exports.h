// The exports that Qt draws: a day's picture and the statistics' report.
#pragma once

#include "history_exports.h"

namespace tazel {

// The size of the picture --png draws.
inline constexpr int Png_Width = 1200;
inline constexpr int Png_Height = 1000;

// The drawers Write_Exports needs for --png and --report. Each needs a QApplication and makes
// one on the offscreen platform when there is none: they draw without a window or a display.
Drawn_Exports Qt_Drawn_Exports();

} // namespace tazel
