#include "fault_points.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tazel::faults {

namespace {

// Armed and used by the test's own thread only; other threads (a writer hammering the web file)
// see it unarmed and go straight through.
std::atomic<bool> active{false};
bool counting = false;
int calls = 0;
std::vector<Call> trace;
int countdown = 0;
bool struck = false;
std::function<void()> strike_action;
std::function<void()> heal_action;
// The strike and the healing make calls of their own, which must neither count nor strike.
thread_local bool busy = false;
// Set by a strike for the call it comes before.
thread_local int forced_error = 0;
std::atomic<int> refused_exchange{0};
std::atomic<long> exchanges{0};

// The last part of a path, as the monitor's files are told apart.
std::string File_Name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string Descriptor_File(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n < 0)
        return {};
    target[n] = '\0';
    return File_Name(target);
}

// Returns the error that the call must fail with instead of being made, or 0.
template <typename File> int Before_Call(const char* name, File file) {
    if (busy || !active.load(std::memory_order_relaxed))
        return 0;
    if (counting) {
        ++calls;
        trace.push_back({name, file(), false});
        return 0;
    }
    if (struck || --countdown > 0)
        return 0;
    struck = true;
    if (!heal_action)
        active = false;
    busy = true;
    std::exchange(strike_action, {})();
    busy = false;
    return std::exchange(forced_error, 0);
}

void After_Call(bool failed) {
    if (busy || !active.load(std::memory_order_relaxed))
        return;
    if (counting) {
        trace.back().Failed = failed;
        return;
    }
    if (!struck || !failed)
        return;
    active = false;
    const int saved = errno;
    busy = true;
    std::exchange(heal_action, {})();
    busy = false;
    errno = saved;
}

// Every wrapped call: the strike first, then the call itself or the error a strike chose.
template <typename File, typename Real> auto Pass(const char* name, File file, Real real) {
    const int error = Before_Call(name, file);
    decltype(real()) result = -1;
    if (error != 0)
        errno = error;
    else
        result = real();
    After_Call(result < 0);
    return result;
}

} // namespace

void Start_Counting() {
    Disarm();
    counting = true;
    calls = 0;
    trace.clear();
    active = true;
}

int Stop_Counting(std::vector<Call>* traced) {
    const int counted = calls;
    if (traced)
        *traced = std::move(trace);
    Disarm();
    return counted;
}

void Fail_This_Call(int error_number) {
    forced_error = error_number;
}

void Refuse_Exchange(int error_number) {
    refused_exchange = error_number;
}

long Exchanges() {
    return exchanges;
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
    forced_error = 0;
    strike_action = {};
    heal_action = {};
    trace.clear();
}

} // namespace tazel::faults

// The linker sends the product's calls to these (--wrap), and __real_* to the C library.
extern "C" {

int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* bytes, size_t count);
int __real_fsync(int fd);
int __real_fdatasync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int from_dir, const char* from, int to_dir, const char* to,
                     unsigned int flags);
int __real_unlink(const char* path);
int __real_ftruncate(int fd, off_t length);

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return tazel::faults::Pass(
        "open", [&] { return tazel::faults::File_Name(path); },
        [&] { return __real_open(path, flags, mode); });
}

ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
    return tazel::faults::Pass(
        "write", [&] { return tazel::faults::Descriptor_File(fd); },
        [&] { return __real_write(fd, bytes, count); });
}

int __wrap_fsync(int fd) {
    return tazel::faults::Pass(
        "fsync", [&] { return tazel::faults::Descriptor_File(fd); },
        [&] { return __real_fsync(fd); });
}

int __wrap_fdatasync(int fd) {
    return tazel::faults::Pass(
        "fdatasync", [&] { return tazel::faults::Descriptor_File(fd); },
        [&] { return __real_fdatasync(fd); });
}

int __wrap_rename(const char* from, const char* to) {
    return tazel::faults::Pass(
        "rename", [&] { return tazel::faults::File_Name(to); },
        [&] { return __real_rename(from, to); });
}

int __wrap_renameat2(int from_dir, const char* from, int to_dir, const char* to,
                     unsigned int flags) {
    return tazel::faults::Pass(
        "renameat2", [&] { return tazel::faults::File_Name(to); },
        [&] {
            if (const int refused = tazel::faults::refused_exchange) {
                errno = refused;
                return -1;
            }
            const int result = __real_renameat2(from_dir, from, to_dir, to, flags);
            if (result == 0)
                ++tazel::faults::exchanges;
            return result;
        });
}

int __wrap_unlink(const char* path) {
    return tazel::faults::Pass(
        "unlink", [&] { return tazel::faults::File_Name(path); },
        [&] { return __real_unlink(path); });
}

int __wrap_ftruncate(int fd, off_t length) {
    return tazel::faults::Pass(
        "ftruncate", [&] { return tazel::faults::Descriptor_File(fd); },
        [&] { return __real_ftruncate(fd, length); });
}

} // extern "C"
