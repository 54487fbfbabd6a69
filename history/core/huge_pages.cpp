#include "huge_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace tazel {

void Advise_Huge_Pages(void* start, std::size_t size) {
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (from + Huge_Page_Size - 1) / Huge_Page_Size * Huge_Page_Size;
    const std::uintptr_t last = (from + size) / Huge_Page_Size * Huge_Page_Size;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace tazel
