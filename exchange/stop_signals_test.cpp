#include "stop_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace tazel {
namespace {

// On a thread of its own, whose mask ends with it; a signal sent to that thread alone waits
// there for sigwait instead of ending the test.
TEST(Stop_Signals, Reach_Only_The_Waiting_Thread_Also_From_Threads_Started_After) {
    std::thread([] {
        const sigset_t stop_signals = Block_Stop_Signals();
        for (int signal_number : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(signal_number);
            EXPECT_TRUE(sigismember(&stop_signals, signal_number));
            sigset_t worker_mask;
            std::thread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &worker_mask); }).join();
            EXPECT_TRUE(sigismember(&worker_mask, signal_number));
            pthread_kill(pthread_self(), signal_number);
            int taken = 0;
            ASSERT_EQ(sigwait(&stop_signals, &taken), 0);
            EXPECT_EQ(taken, signal_number);
        }
        struct sigaction pipe {};
        sigaction(SIGPIPE, nullptr, &pipe);
        EXPECT_EQ(pipe.sa_handler, SIG_IGN);
    }).join();
}

} // namespace
} // namespace tazel
