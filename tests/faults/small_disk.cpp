/*
 * Mounts a tmpfs of the requested size over the test's temporary directory, which the test can
 * fill, empty again, or cover with a read-only bind of itself. Every mount lands in the process's
 * current mount namespace, so Enter_Private_Mount_Namespace should succeed first; it records the
 * outcome for In_Private_Mount_Namespace. Make_Read_Only stacks a second mount over the tmpfs;
 * Make_Writable and the destructor remove the top one first.
 */
#include "small_disk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace tazel::faults {

namespace {

bool namespace_entered = false;

void Check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}

bool Write_Proc_File(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

bool Enter_Private_Mount_Namespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        // Without privilege, a user namespace in which this user is root may mount all the same.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // An unprivileged process must deny setgroups before the kernel accepts its gid_map; each
        // map makes this one user root inside the new namespace.
        if (!Write_Proc_File("/proc/self/setgroups", "deny") ||
            !Write_Proc_File("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !Write_Proc_File("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Mounts made from here on must not propagate back to the machine's own tree.
    namespace_entered = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return namespace_entered;
}

bool In_Private_Mount_Namespace() {
    return namespace_entered;
}

Small_Disk::Small_Disk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    Check(::mount("tmpfs", Path().c_str(), "tmpfs", 0, options.c_str()) == 0, "mount tmpfs");
}

Small_Disk::~Small_Disk() {
    // While read-only, two mounts are stacked at Path, so the bind comes off first and the tmpfs
    // under it second.
    if (read_only_)
        ::umount2(Path().c_str(), MNT_DETACH);
    ::umount2(Path().c_str(), MNT_DETACH);
}

void Small_Disk::Fill() {
    const auto path = Path() / Filler_Name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    Check(fd >= 0, "open the filler");
    static const char block[65536] = {};
    // Short writes take the last free bytes; the first refusal means the disk is full.
    while (::write(fd, block, sizeof block) > 0) {
    }
    // close may overwrite errno, so the write's error is kept and restored for Check's message.
    const int error = errno;
    ::close(fd);
    errno = error;
    Check(error == ENOSPC, "fill the disk");
}

void Small_Disk::Make_Room() {
    std::filesystem::remove(Path() / Filler_Name);
}

void Small_Disk::Make_Read_Only() {
    Check(::mount(Path().c_str(), Path().c_str(), nullptr, MS_BIND, nullptr) == 0, "bind mount");
    // Set before the remount so that the destructor still detaches the bind if making it read-only
    // fails.
    read_only_ = true;
    Check(::mount(nullptr, Path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0,
          "make the bind mount read-only");
}

void Small_Disk::Make_Writable() {
    if (!read_only_)
        return;
    // Detaching the bind uncovers the writable tmpfs beneath, with everything written to it
    // meanwhile.
    Check(::umount2(Path().c_str(), MNT_DETACH) == 0, "unmount the read-only view");
    read_only_ = false;
}

} // namespace tazel::faults
