// SIGTERM, SIGINT and SIGHUP end the program the way closing its window does: through the event
// loop, so that main's objects are destroyed in order (the feeds say "offline", the running log
// is closed, the lock is let go) and the program exits with status 0. A second such signal while
// that takes its course ends the program at once.
#pragma once

class QCoreApplication;

namespace tazel {

// Once, after the application object is made.
void Quit_On_Signals(QCoreApplication& app);

} // namespace tazel
