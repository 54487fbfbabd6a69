/*
 * A bump allocator for pmr containers. do_allocate hands out consecutive bytes from the current
 * block, and maps a new block aligned to a 2 MiB boundary when a request does not fit.
 * Deallocation does nothing, and the destructor unmaps every block at once.
 */
#include "block_memory.h"

#include <new>
#include <sys/mman.h>

namespace tazel {

namespace {

constexpr size_t Huge_Page = size_t{2} << 20;
constexpr size_t Block_Size = size_t{8} << 20;

size_t Round_Up(size_t value, size_t to) {
    return (value + to - 1) / to * to;
}

} // namespace

Block_Memory::~Block_Memory() {
    for (const auto& block : blocks_)
        ::munmap(block.Base, block.Size);
}

void* Block_Memory::do_allocate(size_t bytes, size_t alignment) {
    auto* at = reinterpret_cast<char*>(
        Round_Up(reinterpret_cast<std::uintptr_t>(next_), alignment ? alignment : 1));
    // Before the first block, next_ is null and `at` is derived from address zero, so the fit test
    // must not pass.
    if (next_ && at + bytes <= end_) {
        next_ = at + bytes;
        return at;
    }
    // A block starts on a huge page's boundary, so every whole huge page of it can be one.
    const size_t size = Round_Up(bytes + alignment, Block_Size);
    // One extra huge page is mapped so that a huge-page-aligned run of `size` bytes fits inside.
    // For example, 100 bytes gives size 8 MiB and a 10 MiB mapping, which is then trimmed at both
    // ends.
    void* mapped = ::mmap(nullptr, size + Huge_Page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto* base = static_cast<char*>(mapped);
    auto* aligned =
        reinterpret_cast<char*>(Round_Up(reinterpret_cast<std::uintptr_t>(base), Huge_Page));
    if (aligned > base)
        ::munmap(base, static_cast<size_t>(aligned - base));
    // The head and tail cut off always add up to exactly Huge_Page, so only [aligned, aligned +
    // size) stays mapped.
    const size_t tail = static_cast<size_t>(base + size + Huge_Page - (aligned + size));
    if (tail > 0)
        ::munmap(aligned + size, tail);
#ifdef MADV_HUGEPAGE
    ::madvise(aligned, size, MADV_HUGEPAGE);
#endif
    // The recorded base and size are what stays mapped, so the destructor unmaps exactly that. The
    // extra page is not counted in reserved_.
    blocks_.push_back({aligned, size});
    reserved_ += static_cast<std::int64_t>(size);
    // The new block becomes the current one. Whatever was left of the previous block is never
    // handed out.
    next_ = aligned + bytes;
    end_ = aligned + size;
    return aligned;
}

} // namespace tazel
