/*
 * Starts a test's program with posix_spawn, with its output going to a pipe or /dev/null and its
 * errors to a file or /dev/null. The Child holds the pid until Wait_Until or Kill reaps the
 * process; after that pid_ is -1 and status_ holds the exit status. Read_Line keeps bytes read
 * past a line end in pending_ for the next call.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tazel::testing {

namespace {

// For example, exit(3) gives 3, and SIGKILL (9) gives 137.
int Exit_Status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The test's environment with each of `adjustments` in place of the variable of its name.
std::vector<std::string> Child_Environment(const std::vector<std::string>& adjustments) {
    // "PATH=/bin" gives "PATH"; an entry without '=' is its own name.
    auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    // The adjustments come first, and every inherited entry of the same name is dropped, so
    // "QT_QPA_PLATFORM=offscreen" wins over any inherited value.
    std::vector<std::string> entries = adjustments;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        bool replaced = false;
        for (const auto& adjustment : adjustments)
            replaced = replaced || name_of(adjustment) == name_of(entry);
        if (!replaced)
            entries.emplace_back(entry);
    }
    return entries;
}

} // namespace

Child::Child(const std::vector<std::string>& argv, const Options& options) {
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> entries = Child_Environment(options.environment);
    std::vector<char*> env;
    for (auto& entry : entries)
        env.push_back(entry.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int out[2] = {-1, -1};
    if (options.pipe_stdout) {
        // O_CLOEXEC keeps the original pipe ends out of the child. The dup2 onto standard output
        // is a fresh descriptor without the flag.
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const std::string err =
        options.stderr_file.empty() ? std::string("/dev/null") : options.stderr_file.string();
    // O_TRUNC: each start empties the stderr file again.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.work_dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.work_dir.c_str());
    const int error = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end; otherwise Read_Line would never see the end of the output.
    if (out[1] >= 0)
        ::close(out[1]);
    out_ = out[0];
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }
}

Child::~Child() {
    if (pid_ > 0)
        Kill();
    if (out_ >= 0)
        ::close(out_);
}

std::optional<std::string> Child::Read_Line(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{out_, POLLIN, 0};
        // A timeout or a poll error ends the wait with nothing. A partial line stays in pending_.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1)
            return std::nullopt;
        char buffer[65536];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        // At the end of output, a last line without '\n' is never returned.
        if (n <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<int> Child::Wait_Until(std::chrono::steady_clock::time_point deadline) {
    while (pid_ > 0) {
        int status = 0;
        // The process is polled every 5 ms. Once it is reaped, later calls return the stored
        // status at once.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = Exit_Status(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

// Does nothing once the process is reaped, so a pid reused by another process is never signalled.
void Child::Signal(int signal_number) {
    if (pid_ > 0)
        ::kill(pid_, signal_number);
}

// Waits without a deadline. A second call, or a call for a Child that never started, returns the
// stored status.
int Child::Kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        status_ = Exit_Status(status);
    }
    return status_;
}

} // namespace tazel::testing
