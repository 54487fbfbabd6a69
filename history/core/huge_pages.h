// Memory that a reader fills and then keeps for as long as it runs (the sealed days, the
// events): brought in as 2 MiB pages where the kernel allows, it costs one page fault where 4 KiB
// pages cost 512. On a virtual machine each fault is dear: the whole read of ten years spent a
// tenth of its time in them.
#pragma once

#include <cstddef>

namespace tazel {

inline constexpr std::size_t Huge_Page_Size = std::size_t{2} << 20;

// Advises the huge pages that lie wholly within [start, start + size). Only advice: a kernel
// without huge pages, or with them turned off, keeps small ones, and nothing else changes.
void Advise_Huge_Pages(void* start, std::size_t size);

} // namespace tazel
