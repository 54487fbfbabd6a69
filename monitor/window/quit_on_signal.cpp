#include "quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tazel {

namespace {

// The handler can only write to a pipe; the event loop reads the other end.
int Signal_Pipe[2] = {-1, -1};
constexpr int Stop_Signals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void On_Stop_Signal(int signal_number) {
    const int saved = errno;
    // The first asks for the clean way out; the next, of any of them, takes the default one.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (const int other : Stop_Signals)
        ::sigaction(other, &fallback, nullptr);
    const auto byte = static_cast<char>(signal_number);
    [[maybe_unused]] const auto written = ::write(Signal_Pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void Quit_On_Signals(QCoreApplication& app) {
    if (Signal_Pipe[0] >= 0 || ::pipe2(Signal_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(Signal_Pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char bytes[16];
        while (::read(Signal_Pipe[0], bytes, sizeof bytes) > 0) {
        }
        // exit() rather than quit(): quitting asks each window to close, which a window may
        // refuse, and a stop must not depend on it.
        app.exit(0);
    });
    struct sigaction action {};
    action.sa_handler = &On_Stop_Signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : Stop_Signals)
        ::sigaction(signal_number, &action, nullptr);
}

} // namespace tazel
