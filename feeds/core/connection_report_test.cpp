/*
 * Checks that the report prints one line per change of connection state and that the back-off
 * doubles to its cap, then starts again after Reset.
 */
#include "connection_report.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Connection_Report, OneLinePerChangeNotPerAttempt) {
    Connection_Report report("127.0.0.1:1883");
    std::vector<std::string> lines;
    auto keep = [&](const std::optional<std::string>& line) {
        if (line)
            lines.push_back(*line);
    };
    keep(report.Attempt_Failed("Connection refused"));
    // Same key as the first failure, so these two yield nothing.
    keep(report.Attempt_Failed("Connection refused"));
    keep(report.Attempt_Failed("Connection refused"));
    keep(report.Connected());
    // Lost's trailing full stop is trimmed, so the kept line reads "was lost;".
    keep(report.Lost("The connection was lost."));
    // A different reason from the last line makes a new key; the identical failure after it is
    // dropped.
    keep(report.Attempt_Failed("the broker refused: Connection Refused: not authorised."));
    keep(report.Attempt_Failed("the broker refused: Connection Refused: not authorised."));
    keep(report.Connected());
    // Connected twice in a row reports once.
    keep(report.Connected());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "mqtt: cannot connect to 127.0.0.1:1883: Connection refused; trying "
                         "again, less often while it fails",
                         "mqtt: connected to 127.0.0.1:1883",
                         "mqtt: lost the connection to 127.0.0.1:1883: The connection was lost; "
                         "reconnecting, less often while it fails",
                         "mqtt: cannot connect to 127.0.0.1:1883: the broker refused: Connection "
                         "Refused: not authorised; trying again, less often while it fails",
                         "mqtt: connected to 127.0.0.1:1883",
                     }));
}

TEST(Back_Off, DoublesToAMinuteAndStartsAgainOnceConnected) {
    Back_Off wait;
    std::vector<int> waits;
    for (int i = 0; i < 9; ++i)
        waits.push_back(wait.Next());
    // After 32 is returned the next wait would be 64, which Longest caps to 60, and every later
    // doubling caps again.
    EXPECT_EQ(waits, (std::vector<int>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    wait.Reset();
    EXPECT_EQ(wait.Next(), 1);
}

} // namespace
} // namespace tazel
