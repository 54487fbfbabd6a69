// How a server of ours stops: SIGTERM and Ctrl+C go to one thread that waits for them with
// sigwait and stops the server from there, which no signal handler could do safely.
#pragma once

#include <csignal>

namespace tazel {

// Blocks SIGTERM and SIGINT in the calling thread, so in every thread it starts afterwards too
// (a server's workers), and ignores SIGPIPE: a client that hangs up mid-answer costs a failed
// write, not the process. Call it before starting any thread; returns the two signals, for the
// thread that waits for them.
sigset_t Block_Stop_Signals();

} // namespace tazel
