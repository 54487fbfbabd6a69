// Where a store keeps its sealed days' bytes. Ten years of them are some 55 MB in 3,650 pieces
// of about 15 KB, each kept for as long as the history runs: one after another in blocks of a
// huge page each, they are brought in with a few dozen page faults instead of 14,000.
#pragma once

#include "huge_pages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tazel {

class Sealed_Bytes {
public:
    Sealed_Bytes() = default;
    Sealed_Bytes(Sealed_Bytes&&) noexcept;
    Sealed_Bytes& operator=(Sealed_Bytes&&) noexcept;
    ~Sealed_Bytes();

    // A copy of `bytes`, valid until this is destroyed or assigned to.
    std::string_view Keep(std::string_view bytes);
    // Bytes kept that are no longer needed (a day opened again to add to it). Their room is
    // only taken back by keeping the rest anew, once Worth_Keeping_Anew says so.
    void Drop(std::string_view bytes);
    // Whether more is dropped than kept: a log whose records go back and forth between many
    // days would otherwise grow the blocks without end.
    bool Worth_Keeping_Anew() const;
    // Takes over `other`'s blocks: what it kept stays valid, now owned here.
    void Adopt(Sealed_Bytes&& other);

    // The bytes in use, kept or dropped, for reporting memory.
    std::int64_t Bytes_Held() const;

    static constexpr std::size_t Block_Size = Huge_Page_Size;

private:
    struct Block {
        char* Start = nullptr;
        std::size_t Size = 0;
        std::size_t Used = 0;
    };
    static Block Map_Block(std::size_t size);
    void Release();

    std::vector<Block> blocks_;
    std::int64_t kept_ = 0;
    std::int64_t dropped_ = 0;
};

} // namespace tazel
