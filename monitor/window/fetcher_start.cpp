#include "fetcher_start.h"

#include "run_time_error.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <cstring>

namespace tazel {

namespace {

// The fetcher says one line; anything much longer is noise, and what is kept of it must not grow
// a monitor that runs for months.
constexpr std::size_t Max_Said_Bytes = 4096;
constexpr std::string_view Reason_Prefix = "Tazel_Morvish_2: ";

// In the child, between its fork and its exec: the fetcher starts as any program would, with no
// signal blocked and none ignored, whatever the monitor's own threads have set.
void Reset_Signals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int number = 1; number < NSIG; ++number)
        if (number != SIGKILL && number != SIGSTOP)
            sigaction(number, &default_action, nullptr);
}

} // namespace

// What one fetcher has said and how it ended; it outlives its QProcess, which is let go once the
// fetcher ends.
struct Fetcher_Runs::Run {
    std::chrono::steady_clock::time_point Started;
    std::string Said;
    bool Ended = false;
    bool Crashed = false;
    int Exit_Code = 0;
    std::string Start_Failure; // why it could not be started; empty when it was

    void Hear(const QByteArray& bytes) {
        Said.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (Said.size() > Max_Said_Bytes)
            Said.erase(0, Said.size() - Max_Said_Bytes);
    }
    // The last reason line, without the program's name.
    std::string Reason() const {
        std::string reason;
        std::size_t at = 0;
        while ((at = Said.find(Reason_Prefix, at)) != std::string::npos) {
            if (at == 0 || Said[at - 1] == '\n') {
                const std::size_t begin = at + Reason_Prefix.size();
                const std::size_t end = Said.find('\n', begin);
                reason = Said.substr(begin, end == std::string::npos ? end : end - begin);
            }
            at += Reason_Prefix.size();
        }
        return reason;
    }
};

Fetcher_Runs::Fetcher_Runs(std::filesystem::path program_dir, std::filesystem::path work_dir)
    : program_dir_(std::move(program_dir)), work_dir_(std::move(work_dir)) {}

Fetcher_Runs::~Fetcher_Runs() {
    // Those still running go on: a QProcess destroyed would kill its fetcher, so each is let go
    // instead, to be deleted when it ends if an event loop is still there to see it, and with
    // the monitor's process otherwise. Its standard error's pipe closes with the monitor, and
    // the fetcher ignores the SIGPIPE that its last line then meets.
    for (const Running& run : running_) {
        QObject::disconnect(run.Process, nullptr, nullptr, nullptr);
        QObject::connect(run.Process, &QProcess::finished, run.Process, &QObject::deleteLater);
    }
}

void Fetcher_Runs::Ended(QProcess* process) {
    std::erase_if(running_, [process](const Running& run) { return run.Process == process; });
    process->deleteLater();
}

void Fetcher_Runs::Start() {
    const std::filesystem::path program = program_dir_ / Fetcher_Program_Name;
    auto refuse = [&](const std::string& reason) {
        throw Run_Time_Error(Failure_Kind::File_Error,
                             "cannot start " + program.string() + ": " + reason);
    };
    // Checked at every start: the file may be replaced or removed while the monitor runs.
    const QString path = QFile::decodeName(program.c_str());
    const QFileInfo info(path);
    if (!info.exists())
        refuse("no such file");
    if (!info.isFile() || !info.isExecutable())
        refuse("not an executable file");

    auto run = std::make_shared<Run>();
    auto* process = new QProcess;
    process->setProgram(path);
    process->setWorkingDirectory(QFile::decodeName(work_dir_.c_str()));
    // Its standard input and output are the monitor's, as for any program it starts; only the
    // standard error is heard.
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->setChildProcessModifier(Reset_Signals);
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [process, run] { run->Hear(process->readAllStandardError()); });
    QObject::connect(process, &QProcess::finished, process,
                     [this, process, run](int exit_code, QProcess::ExitStatus status) {
                         run->Hear(process->readAllStandardError());
                         run->Ended = true;
                         run->Crashed = status == QProcess::CrashExit;
                         run->Exit_Code = exit_code;
                         last_duration_ = std::chrono::duration<double>(
                                              std::chrono::steady_clock::now() - run->Started)
                                              .count();
                         Ended(process);
                     });
    // A fetcher that could not be started never finishes.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [this, process, run](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         run->Ended = true;
                         run->Start_Failure = process->errorString().toStdString();
                         Ended(process);
                     });
    running_.push_back({process, run});
    latest_ = run;
    run->Started = std::chrono::steady_clock::now();
    process->start();
}

std::string Fetcher_Runs::Last_Report() const {
    if (!latest_)
        return {};
    const Run& run = *latest_;
    const std::string reason = run.Reason();
    if (!reason.empty())
        return reason;
    if (!run.Ended)
        return "the fetcher started at the last tick is still running";
    if (!run.Start_Failure.empty())
        return "the fetcher could not be started: " + run.Start_Failure;
    if (run.Crashed)
        return "the fetcher was ended by signal " + std::to_string(run.Exit_Code) + " (" +
               strsignal(run.Exit_Code) + ")";
    if (run.Exit_Code != 0)
        return "the fetcher ended with status " + std::to_string(run.Exit_Code) +
               " and gave no reason";
    return {};
}

Fetcher_Hooks Make_Fetcher_Hooks(std::filesystem::path program_dir,
                                 std::filesystem::path work_dir) {
    auto runs = std::make_shared<Fetcher_Runs>(std::move(program_dir), std::move(work_dir));
    return {[runs] { runs->Start(); }, [runs] { return runs->Last_Report(); },
            [runs] { return runs->Last_Duration(); }};
}

Monitor::Fetcher_Starter Make_Fetcher_Starter(std::filesystem::path program_dir,
                                              std::filesystem::path work_dir) {
    return Make_Fetcher_Hooks(std::move(program_dir), std::move(work_dir)).Start;
}

} // namespace tazel
