/*
 * Checks that the lock admits one holder per directory, lets go when the holder is destroyed, and
 * says why a directory without room for the lock file is refused.
 */
#include "testing/temp_dir.h"
#include "work_dir_lock.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Work_Dir_Lock, OneHolderPerDirectoryUntilItLetsGo) {
    testing::Temp_Dir dir, other;
    std::string why;
    auto first = Work_Dir_Lock::Take(dir.Path(), why);
    ASSERT_TRUE(first) << why;

    // Another open of the lock file, as a second monitor makes it, is refused.
    EXPECT_FALSE(Work_Dir_Lock::Take(dir.Path(), why));
    EXPECT_NE(why.find("another monitor is already running in '" + dir.Path().string() + "'"),
              std::string::npos)
        << why;
    EXPECT_TRUE(Work_Dir_Lock::Take(other.Path(), why)) << "a lock on another directory";

    // Destroying the holder closes its descriptor, which drops the flock, so the next Take on the
    // same directory gets it.
    first.reset();
    EXPECT_TRUE(Work_Dir_Lock::Take(dir.Path(), why)) << why;
}

TEST(Work_Dir_Lock, DirectoryWithoutRoomForTheLockFileIsRefusedWithTheReason) {
    testing::Temp_Dir dir;
    std::string why;
    // The subdirectory is never made, so the open itself fails before any lock is tried.
    EXPECT_FALSE(Work_Dir_Lock::Take(dir / "missing", why));
    EXPECT_NE(why.find("cannot open the lock file"), std::string::npos) << why;
}

} // namespace
} // namespace tazel
