// A fault struck at a chosen file-system call of the monitor. The test program is linked so that
// every open, write, fsync, rename and ftruncate of the code under test passes through here
// first; while nothing is armed each call goes straight on.
#pragma once

#include <functional>

namespace tazel::faults {

// Counts the calls from now on instead of striking; Stop_Counting returns how many there were.
void Start_Counting();
int Stop_Counting();

// Runs `strike` just before the n-th call from now on (1: the very next one). With `heal`, runs
// that just after the first call from then on that fails, so that the fault lasts for one
// failure and the rest of the tick finds things as they were.
void Arm(int n, std::function<void()> strike, std::function<void()> heal = {});

// Forgets whatever was armed.
void Disarm();

} // namespace tazel::faults
