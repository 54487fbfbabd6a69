// The tail of the processing of a page that carried a timestamp: the day-change step, the gate
// that lets each minute be recorded once, and the record itself.
#pragma once

#include "monitor.h"

namespace tazel {

void Minute_Step(Monitor& m);

} // namespace tazel
