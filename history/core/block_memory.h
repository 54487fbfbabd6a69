// Memory for the records, taken from the system in large blocks and given back all at once.
// A loaded year is some fifty megabytes that grow and are never freed one by one; touching
// them for the first time a small page at a time cost far more than reading the files did, so
// the blocks ask the kernel for huge pages (where it gives them on request; elsewhere they are
// ordinary memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace tazel {

class Block_Memory : public std::pmr::memory_resource {
public:
    Block_Memory() = default;
    Block_Memory(const Block_Memory&) = delete;
    Block_Memory& operator=(const Block_Memory&) = delete;
    ~Block_Memory() override;

    // The bytes taken from the system so far.
    std::int64_t Bytes_Reserved() const { return reserved_; }

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    // Nothing is given back before the whole goes.
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    struct Block {
        void* Base;
        size_t Size;
    };
    std::vector<Block> blocks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::int64_t reserved_ = 0;
};

} // namespace tazel
