// An allocator for buffers whose size comes from outside input. Its blocks come from malloc, so a
// request that cannot be met is a std::bad_alloc that the caller answers as a failed read, also
// in builds whose operator new ends the process instead (the address sanitizer's does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace WexoUtils::Memory {

template <class T>
struct SoftAllocator {
    using value_type = T;

    SoftAllocator() = default;
    template <class U>
    SoftAllocator(const SoftAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        void* block = n <= SIZE_MAX / sizeof(T) ? std::malloc(n * sizeof(T)) : nullptr;
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { std::free(block); }

    template <class U>
    bool operator==(const SoftAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using SoftVector = std::vector<T, SoftAllocator<T>>;

}  // namespace WexoUtils::Memory
