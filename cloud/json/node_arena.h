// Storage for the lookup nodes of one JSON object. An object's members are only ever dropped
// all at once, so its nodes are carved from a few blocks the object owns, and the blocks are
// freed together, instead of one heap block a node.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace Json {

// Not shared: each object has its own, moved and swapped together with the nodes it holds.
// Nothing is freed before Release.
class NodeArena {
public:
    NodeArena() noexcept = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    ~NodeArena() { Release(); }

    // The next `count` nodes are known to come: the block made for them holds them all.
    void Expect(std::size_t count) noexcept { expected_ = count; }

    // Room for one node of `size` bytes aligned to `align` (at most max_align_t's).
    void* Allocate(std::size_t size, std::size_t align);

    // Frees every block; the nodes in them must be gone already.
    void Release() noexcept;

    void Swap(NodeArena& other) noexcept;

private:
    struct Block;

    void* AllocateInNewBlock(std::size_t size, std::size_t align);

    Block* last_ = nullptr;
    unsigned char* free_ = nullptr;
    unsigned char* end_ = nullptr;
    // Nodes still announced by Expect; the next block is sized for them.
    std::size_t expected_ = 0;
    // Nodes carved so far, for growing the blocks geometrically.
    std::size_t count_ = 0;
};

// A container allocator over an arena. Deallocation only forgets a node: the arena frees its
// blocks as a whole. Any two of these are therefore interchangeable, so containers move and swap
// their nodes without moving the allocator, which keeps pointing at the arena of the object it
// was made for. The container using it is never copied as a whole (copies are built member by
// member), so no copy shares an arena.
template <class T>
class NodeAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::true_type;

    explicit NodeAllocator(NodeArena* arena) noexcept : arena_(arena) {}
    template <class U>
    NodeAllocator(const NodeAllocator<U>& other) noexcept : arena_(other.arena_) {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T*, std::size_t) noexcept {}

    friend bool operator==(const NodeAllocator&, const NodeAllocator&) noexcept { return true; }

private:
    template <class U>
    friend class NodeAllocator;

    NodeArena* arena_;
};

}  // namespace Json
