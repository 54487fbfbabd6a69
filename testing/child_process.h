// A program started by a test: killed and reaped when it goes out of scope at the latest, so no
// test leaves a process behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tazel::testing {

class Child {
public:
    struct Options {
        std::filesystem::path work_dir = {};    // empty: the test's own
        bool pipe_stdout = false;               // otherwise discarded
        std::filesystem::path stderr_file = {}; // empty: discarded
        // "NAME=VALUE" entries that take the place of the test's own variables of those names.
        // No test wants a window on the screen of whoever runs it.
        std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen"};
    };

    Child(const std::vector<std::string>& argv, const Options& options);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // The next line of the program's standard output, without its end; nothing at the end of
    // the output or at the deadline.
    std::optional<std::string> Read_Line(std::chrono::steady_clock::time_point deadline);

    // The exit status (128 + the signal's number for a signal), or nothing while the program
    // is still running at the deadline.
    std::optional<int> Wait_Until(std::chrono::steady_clock::time_point deadline);

    void Signal(int signal_number);

    pid_t Pid() const { return pid_; }

    // SIGKILL, then reaps it; returns its status as Wait_Until does.
    int Kill();

private:
    pid_t pid_ = -1;
    int status_ = -1;
    int out_ = -1;
    std::string pending_;
};

} // namespace tazel::testing
