// A fault struck at a chosen file-system call of the monitor. The test program is linked so that
// every open, write, fsync, fdatasync, rename, renameat2, unlink and ftruncate of the code under
// test passes through here first; while nothing is armed each call goes straight on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tazel::faults {

// One call as it passed: its name, the file it was about (a descriptor's file as the system
// names it; for a rename, the target) and whether it failed.
struct Call {
    std::string Name;
    std::string File;
    bool Failed = false;
};

// Counts the calls from now on instead of striking; Stop_Counting returns how many there were,
// and `calls` gets each of them in order.
void Start_Counting();
int Stop_Counting(std::vector<Call>* calls = nullptr);

// For a strike: the call about to be made fails with `error_number` instead, as a disk would
// refuse it.
void Fail_This_Call(int error_number);

// From any thread, until called again with 0: every renameat2 fails with `error_number`, as on
// a file system or a kernel that has no exchange of names.
void Refuse_Exchange(int error_number);

// Real renameat2 calls that succeeded, from every thread, since the program started.
long Exchanges();

// Runs `strike` just before the n-th call from now on (1: the very next one). With `heal`, runs
// that just after the first call from then on that fails, so that the fault lasts for one
// failure and the rest of the tick finds things as they were.
void Arm(int n, std::function<void()> strike, std::function<void()> heal = {});

// Forgets whatever was armed.
void Disarm();

} // namespace tazel::faults
