/*
 * Blocks SIGTERM and SIGINT for the calling thread, ignores SIGPIPE, and returns that set for
 * sigwait.
 */
#include "stop_signals.h"

#include <pthread.h>

namespace tazel {

sigset_t Block_Stop_Signals() {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return stop_signals;
}

} // namespace tazel
