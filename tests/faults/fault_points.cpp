#include "fault_points.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace tazel::faults {

namespace {

// Armed and used by the test's own thread only; other threads (a writer hammering the web file)
// see it unarmed and go straight through.
std::atomic<bool> active{false};
bool counting = false;
int calls = 0;
int countdown = 0;
bool struck = false;
std::function<void()> strike_action;
std::function<void()> heal_action;
// The strike and the healing make calls of their own, which must neither count nor strike.
thread_local bool busy = false;

void Before_Call() {
    if (busy || !active.load(std::memory_order_relaxed))
        return;
    if (counting) {
        ++calls;
        return;
    }
    if (struck || --countdown > 0)
        return;
    struck = true;
    if (!heal_action)
        active = false;
    busy = true;
    std::exchange(strike_action, {})();
    busy = false;
}

void After_Call(bool failed) {
    if (busy || !active.load(std::memory_order_relaxed) || !struck || !failed)
        return;
    active = false;
    const int saved = errno;
    busy = true;
    std::exchange(heal_action, {})();
    busy = false;
    errno = saved;
}

} // namespace

void Start_Counting() {
    Disarm();
    counting = true;
    calls = 0;
    active = true;
}

int Stop_Counting() {
    Disarm();
    return calls;
}

void Arm(int n, std::function<void()> strike, std::function<void()> heal) {
    Disarm();
    countdown = n;
    strike_action = std::move(strike);
    heal_action = std::move(heal);
    active = true;
}

void Disarm() {
    active = false;
    counting = false;
    struck = false;
    strike_action = {};
    heal_action = {};
}

} // namespace tazel::faults

// The linker sends the product's calls to these (--wrap), and __real_* to the C library.
extern "C" {

int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* bytes, size_t count);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_ftruncate(int fd, off_t length);

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    tazel::faults::Before_Call();
    int fd = __real_open(path, flags, mode);
    tazel::faults::After_Call(fd < 0);
    return fd;
}

ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
    tazel::faults::Before_Call();
    ssize_t n = __real_write(fd, bytes, count);
    tazel::faults::After_Call(n < 0);
    return n;
}

int __wrap_fsync(int fd) {
    tazel::faults::Before_Call();
    int result = __real_fsync(fd);
    tazel::faults::After_Call(result != 0);
    return result;
}

int __wrap_rename(const char* from, const char* to) {
    tazel::faults::Before_Call();
    int result = __real_rename(from, to);
    tazel::faults::After_Call(result != 0);
    return result;
}

int __wrap_ftruncate(int fd, off_t length) {
    tazel::faults::Before_Call();
    int result = __real_ftruncate(fd, length);
    tazel::faults::After_Call(result != 0);
    return result;
}

} // extern "C"
