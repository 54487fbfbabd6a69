// What a monitor killed part way through its restart merge (or through a tick) leaves behind:
// the hidden temporary files from which the merge file, the running log and the two exchange
// files are swapped into place. The next start clears them away, never a line that exists
// nowhere else.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tazel {

struct Leftovers {
    std::vector<std::filesystem::path> Removable; // their lines are all in the merged log
    std::vector<std::filesystem::path> Kept;      // they hold lines the log does not: left alone
};

// Sorts the leftovers in `dir` of processes no longer running, given the lines the merge is
// about to write to the running log (the old log's lines and "RESTART"). A merge's temporary
// file is only ever a copy, whole or cut short, of those lines, since the log itself is replaced
// only whole; one that is anything else was not written by the merge, and is kept. The exchange
// files' temporaries hold nothing that is not written again at every tick.
Leftovers Find_Merge_Leftovers(const std::filesystem::path& dir,
                               const std::vector<std::string>& merged_lines);

// Removes the removable ones; a file that cannot be removed is left for the next start.
void Remove_Leftovers(const Leftovers& leftovers);

} // namespace tazel
