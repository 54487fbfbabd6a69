// A working directory on a disk of its own, small enough to fill in a moment, that can also be
// made read-only and writable again. Needs a mount namespace of the test program's own (see
// Enter_Private_Mount_Namespace), so that nothing of it reaches the rest of the machine.
#pragma once

#include "temp_dir.h"

#include <cstddef>
#include <filesystem>

namespace tazel::faults {

// Moves the calling process into mount and, when it is not privileged, user namespaces of its
// own. Must run before any thread starts. Returns false when the system allows neither.
bool Enter_Private_Mount_Namespace();
bool In_Private_Mount_Namespace();

class Small_Disk {
public:
    explicit Small_Disk(std::size_t bytes);
    Small_Disk(const Small_Disk&) = delete;
    Small_Disk& operator=(const Small_Disk&) = delete;
    ~Small_Disk();

    const std::filesystem::path& Path() const { return dir_.Path(); }

    // Takes every free byte with a file of the test's own; Make_Room removes it.
    void Fill();
    void Make_Room();
    // A read-only view of the directory over it: files already open for writing stay writable,
    // as they do when a directory's permissions change; nothing can be created, replaced or
    // opened for writing anew.
    void Make_Read_Only();
    void Make_Writable();

private:
    testing::Temp_Dir dir_;
    bool read_only_ = false;
};

// The name of the file that Fill writes.
inline constexpr const char* Filler_Name = "filler.bin";

} // namespace tazel::faults
