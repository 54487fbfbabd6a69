// The exports Tazel_Morvish_History writes instead of opening its window.
#pragma once

#include "history.h"
#include "history_options.h"

#include <ostream>
#include <string>

class QWidget;

namespace tazel {

// The size of the picture --png draws.
inline constexpr int Png_Width = 1200;
inline constexpr int Png_Height = 1000;

// Writes every export the options ask for and returns the exit status; messages go to `err`.
// The picture needs a QApplication, which this makes when there is none, on the offscreen
// platform: it draws without a window or a display.
int Write_Exports(const History_Options& options, std::ostream& err);

} // namespace tazel
