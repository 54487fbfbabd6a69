// Waiting on a window under test with GoogleTest's assertions. QTest's QTRY_ macros report a
// wait that ran out to QTest's own log, which a GoogleTest program never reads, and return from
// the test as if it had passed.
#pragma once

#include <QTest>
#include <chrono>

namespace tazel::testing {

// Handles the program's events until `done()` holds or `timeout` has passed; true when it held.
//   ASSERT_TRUE(Qt_Wait_Until([&] { return ...; }, std::chrono::seconds(10)));
template <class Done> bool Qt_Wait_Until(Done done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace tazel::testing
