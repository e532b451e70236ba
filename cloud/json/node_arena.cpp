#include "cloud/json/node_arena.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Json {

// A block's header; its nodes follow, so they start aligned for any node.
struct alignas(std::max_align_t) NodeArena::Block {
    Block* previous;
};

namespace {

// Nodes of an object's first block when nobody said how many come.
constexpr std::size_t kFirstBlockNodes = 4;

unsigned char* AlignUp(unsigned char* at, std::size_t align) {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    return at + ((align - address % align) % align);
}

}  // namespace

void* NodeArena::Allocate(std::size_t size, std::size_t align) {
    if (free_) {
        unsigned char* const at = AlignUp(free_, align);
        if (at <= end_ && size <= static_cast<std::size_t>(end_ - at)) {
            free_ = at + size;
            ++count_;
            if (expected_) --expected_;
            return at;
        }
    }
    return AllocateInNewBlock(size, align);
}

void* NodeArena::AllocateInNewBlock(std::size_t size, std::size_t align) {
    // Announced nodes get one block of their own; otherwise the blocks double what there is.
    std::size_t nodes = expected_ ? expected_ : std::max(kFirstBlockNodes, count_);
    const std::size_t room = (static_cast<std::size_t>(-1) - sizeof(Block)) / 2;
    const std::size_t slot = size + (size % align ? align - size % align : 0);
    if (slot == 0 || slot > room) throw std::bad_alloc();
    nodes = std::min(nodes, room / slot);
    const std::size_t bytes = sizeof(Block) + nodes * slot;
    void* memory = ::operator new(bytes);
    Block* block = ::new (memory) Block{last_};
    last_ = block;
    free_ = reinterpret_cast<unsigned char*>(block + 1);
    end_ = static_cast<unsigned char*>(memory) + bytes;
    return Allocate(size, align);
}

void NodeArena::Release() noexcept {
    while (last_) {
        Block* const previous = last_->previous;
        ::operator delete(static_cast<void*>(last_));
        last_ = previous;
    }
    free_ = nullptr;
    end_ = nullptr;
    expected_ = 0;
    count_ = 0;
}

void NodeArena::Swap(NodeArena& other) noexcept {
    std::swap(last_, other.last_);
    std::swap(free_, other.free_);
    std::swap(end_, other.end_);
    std::swap(expected_, other.expected_);
    std::swap(count_, other.count_);
}

}  // namespace Json
