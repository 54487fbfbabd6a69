#include "fetcher_start.h"

#include "run_time_error.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tazel {

namespace {

// The fetcher says one line; anything much longer is noise, and the pipe must not grow a
// monitor that runs for months.
constexpr std::size_t Max_Said_Bytes = 4096;
constexpr std::string_view Reason_Prefix = "Tazel_Morvish_2: ";

} // namespace

struct Fetcher_Runs::Run {
    pid_t pid = -1;
    int fd = -1; // the read end of its standard error; -1 once closed
    std::string said;
    bool reaped = false;
    int status = 0;

    // Reads what is there without waiting; closes the pipe at its end.
    void Drain() {
        char buffer[1024];
        while (fd >= 0) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                said.append(buffer, static_cast<std::size_t>(got));
                if (said.size() > Max_Said_Bytes)
                    said.erase(0, said.size() - Max_Said_Bytes);
            } else if (got == 0) {
                Close();
            } else if (errno != EINTR) {
                if (errno != EAGAIN)
                    Close();
                return;
            }
        }
    }
    void Close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void Reap() {
        if (reaped)
            return;
        int got_status = 0;
        const pid_t got = ::waitpid(pid, &got_status, WNOHANG);
        if (got == pid) {
            reaped = true;
            status = got_status;
        } else if (got < 0 && errno == ECHILD) {
            reaped = true; // someone else took it; its status is lost
            status = -1;
        }
    }
    // The last reason line, without the program's name.
    std::string Reason() const {
        std::string reason;
        std::size_t at = 0;
        while ((at = said.find(Reason_Prefix, at)) != std::string::npos) {
            if (at == 0 || said[at - 1] == '\n') {
                const std::size_t begin = at + Reason_Prefix.size();
                const std::size_t end = said.find('\n', begin);
                reason = said.substr(begin, end == std::string::npos ? end : end - begin);
            }
            at += Reason_Prefix.size();
        }
        return reason;
    }
};

Fetcher_Runs::Fetcher_Runs(std::filesystem::path program_dir, std::filesystem::path work_dir)
    : program_dir_(std::move(program_dir)), work_dir_(std::move(work_dir)) {}

Fetcher_Runs::~Fetcher_Runs() {
    // Those still running go on: the pipe's end is closed, and the fetcher ignores the SIGPIPE
    // that its last line then meets. The system reaps them once the monitor is gone.
    for (auto& run : runs_) {
        run->Close();
        run->Reap();
    }
}

void Fetcher_Runs::Reap_Ended() {
    // Only the latest one's words are wanted; the others are let go as soon as they end.
    for (std::size_t i = 0; i + 1 < runs_.size(); ++i) {
        runs_[i]->Close();
        runs_[i]->Reap();
    }
    const Run* latest = runs_.empty() ? nullptr : runs_.back().get();
    std::erase_if(runs_, [latest](const std::unique_ptr<Run>& run) {
        return run->reaped && run->fd < 0 && run.get() != latest;
    });
}

void Fetcher_Runs::Start() {
    const std::filesystem::path program = program_dir_ / Fetcher_Program_Name;
    auto refuse = [&](const std::string& reason) {
        throw Run_Time_Error(Failure_Kind::File_Error,
                             "cannot start " + program.string() + ": " + reason);
    };
    // Checked at every start: the file may be replaced or removed while the monitor runs.
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0)
        refuse(errno == ENOENT ? "no such file" : std::strerror(errno));
    if (!S_ISREG(info.st_mode) || ::access(program.c_str(), X_OK) != 0)
        refuse("not an executable file");

    Reap_Ended();
    int pipe_fds[2];
    // Close-on-exec, so no other child holds the write end and its end is seen.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        refuse(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, work_dir_.c_str());
    // The fetcher starts as any program would: no signal blocked, none ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_fds[1]);
    if (error != 0) {
        ::close(pipe_fds[0]);
        refuse(std::strerror(error));
    }
    ::fcntl(pipe_fds[0], F_SETFL, ::fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
    auto run = std::make_unique<Run>();
    run->pid = pid;
    run->fd = pipe_fds[0];
    runs_.push_back(std::move(run));
}

std::string Fetcher_Runs::Last_Report() {
    if (runs_.empty())
        return {};
    Run& run = *runs_.back();
    run.Drain();
    run.Reap();
    const std::string reason = run.Reason();
    if (!reason.empty())
        return reason;
    if (!run.reaped)
        return run.fd >= 0 ? "the fetcher started at the last tick is still running"
                           : std::string();
    if (run.status == -1)
        return {};
    if (WIFSIGNALED(run.status))
        return "the fetcher was ended by signal " + std::to_string(WTERMSIG(run.status)) + " (" +
               strsignal(WTERMSIG(run.status)) + ")";
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0)
        return "the fetcher ended with status " + std::to_string(WEXITSTATUS(run.status)) +
               " and gave no reason";
    return {};
}

Fetcher_Hooks Make_Fetcher_Hooks(std::filesystem::path program_dir,
                                 std::filesystem::path work_dir) {
    auto runs = std::make_shared<Fetcher_Runs>(std::move(program_dir), std::move(work_dir));
    return {[runs] { runs->Start(); }, [runs] { return runs->Last_Report(); }};
}

Monitor::Fetcher_Starter Make_Fetcher_Starter(std::filesystem::path program_dir,
                                              std::filesystem::path work_dir) {
    return Make_Fetcher_Hooks(std::move(program_dir), std::move(work_dir)).Start;
}

} // namespace tazel
