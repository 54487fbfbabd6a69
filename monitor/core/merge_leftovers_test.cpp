// What a kill during the restart merge leaves, and the next start: every record stays in the
// running log, and only copies of what the log holds are removed.
#include "cycle_fixture.h"
#include "merge_leftovers.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tazel {
namespace {

using testing::Cycle_Fixture;

// The id of a process that has ended, as the killed monitor's is at the next start.
pid_t Ended_Pid() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

class Merge_Leftovers : public Cycle_Fixture {};

TEST_F(Merge_Leftovers, TheFirstTickRemovesCopiesOfTheLogAndKeepsAnythingElse) {
    const std::string old_log = "2013,004,a\r\n2013,004,b\r\nRESTART\r\n2013,004,c\r\n";
    const std::string dead = std::to_string(Ended_Pid());
    const std::string alive = std::to_string(::getpid());
    struct Case {
        std::string name; // as Replace_File names its temporary file
        std::string bytes;
        bool removed;
    } cases[] = {
        // Killed before the merged log was renamed into place: the whole merge.
        {".Tazel_System_Conditions_Output.txt.tmp." + dead + ".1", old_log + "RESTART\r\n", true},
        // Killed while the merge file was being written: cut short in a line.
        {".Tazel_System_Conditions_Output_Temp.txt.tmp." + dead + ".0", "2013,004,a\r\n2013,0",
         true},
        {".Tazel_System_Conditions_Output_Temp.txt.tmp." + dead + ".7", "", true},
        // Lines the log does not hold (the log was edited or replaced since): kept as it is.
        {".Tazel_System_Conditions_Output.txt.tmp." + dead + ".2", "2013,004,a\r\n2013,004,x\r\n",
         false},
        // A tick's exchange files, rewritten at every tick anyway.
        {".Tazel_Morvish_URL.txt.tmp." + dead + ".3", "http://a/\r\n", true},
        {".Tazel_Morvish_2.txt.tmp." + dead + ".4", "ERAS", true},
        // A fetcher of the last run may still be writing its web file.
        {".Tazel_Morvish_2.txt.tmp." + alive + ".5", "\"u\"\r\n", false},
        // Not a name the monitor gives.
        {".Tazel_System_Conditions_Output.txt.tmp.x.6", "", false},
        {"Tazel_System_Conditions_Output.txt.tmp." + dead + ".8", "", false},
    };
    dir.Write("Tazel_System_Conditions_Output.txt", old_log);
    for (const Case& c : cases)
        dir.Write(c.name, c.bytes);

    Tick(testing::Page());

    EXPECT_EQ(Running_Log().substr(0, old_log.size() + 9), old_log + "RESTART\r\n");
    EXPECT_EQ(dir.Read("Tazel_System_Conditions_Output_Temp.txt"), old_log + "RESTART\r\n")
        << "the merge file stays, as always";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dir.Exists(c.name), !c.removed);
        if (!c.removed) {
            EXPECT_EQ(dir.Read(c.name), c.bytes);
        }
    }
}

} // namespace
} // namespace tazel
