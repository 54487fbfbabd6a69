#include "sealed_bytes.h"

#include "huge_pages.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace tazel {

namespace {

std::size_t Page_Size() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}
// Below this, dropped bytes are not worth copying the rest for.
constexpr std::int64_t Dropped_Worth_Keeping_Anew = 8 << 20;

std::size_t Round_Up(std::size_t size, std::size_t to) {
    return (size + to - 1) / to * to;
}

} // namespace

Sealed_Bytes::Sealed_Bytes(Sealed_Bytes&& other) noexcept
    : blocks_(std::exchange(other.blocks_, {})), kept_(std::exchange(other.kept_, 0)),
      dropped_(std::exchange(other.dropped_, 0)) {}

Sealed_Bytes& Sealed_Bytes::operator=(Sealed_Bytes&& other) noexcept {
    if (this != &other) {
        Release();
        blocks_ = std::exchange(other.blocks_, {});
        kept_ = std::exchange(other.kept_, 0);
        dropped_ = std::exchange(other.dropped_, 0);
    }
    return *this;
}

Sealed_Bytes::~Sealed_Bytes() {
    Release();
}

void Sealed_Bytes::Release() {
    for (const auto& block : blocks_)
        ::munmap(block.Start, block.Size);
    blocks_.clear();
    kept_ = dropped_ = 0;
}

Sealed_Bytes::Block Sealed_Bytes::Map_Block(std::size_t size) {
    // A huge page needs an address aligned to its size: mapped with a block's room to spare,
    // the part before the first aligned address and the rest after the block are given back.
    const std::size_t mapped = size + Block_Size;
    void* const at =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t aligned = Round_Up(start, Block_Size);
    if (aligned > start)
        ::munmap(at, aligned - start);
    const std::uintptr_t end = aligned + size;
    if (start + mapped > end)
        ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
    Advise_Huge_Pages(reinterpret_cast<void*>(aligned), size);
    return {reinterpret_cast<char*>(aligned), size, 0};
}

std::string_view Sealed_Bytes::Keep(std::string_view bytes) {
    if (bytes.empty())
        return {};
    blocks_.reserve(blocks_.size() + 1); // before mapping, so that no mapping is lost
    Block* block = nullptr;
    if (bytes.size() > Block_Size / 4) {
        // A piece this big (never a usual day's) has a block of its own, placed before the
        // last, whose room stays for the pieces to come.
        const auto at = blocks_.empty() ? blocks_.end() : blocks_.end() - 1;
        block = &*blocks_.insert(at, Map_Block(Round_Up(bytes.size(), Page_Size())));
    } else {
        if (blocks_.empty() || blocks_.back().Size - blocks_.back().Used < bytes.size())
            blocks_.push_back(Map_Block(Block_Size));
        block = &blocks_.back();
    }
    char* const at = block->Start + block->Used;
    std::memcpy(at, bytes.data(), bytes.size());
    block->Used += bytes.size();
    kept_ += static_cast<std::int64_t>(bytes.size());
    return {at, bytes.size()};
}

void Sealed_Bytes::Drop(std::string_view bytes) {
    kept_ -= static_cast<std::int64_t>(bytes.size());
    dropped_ += static_cast<std::int64_t>(bytes.size());
}

bool Sealed_Bytes::Worth_Keeping_Anew() const {
    return dropped_ > Dropped_Worth_Keeping_Anew && dropped_ > kept_;
}

void Sealed_Bytes::Adopt(Sealed_Bytes&& other) {
    if (this == &other)
        return;
    // The last block stays the one with room for the next piece.
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, other.blocks_.begin(),
                   other.blocks_.end());
    kept_ += std::exchange(other.kept_, 0);
    dropped_ += std::exchange(other.dropped_, 0);
    other.blocks_.clear();
}

std::int64_t Sealed_Bytes::Bytes_Held() const {
    std::int64_t bytes = 0;
    for (const auto& block : blocks_)
        bytes += static_cast<std::int64_t>(block.Used);
    return bytes;
}

} // namespace tazel
