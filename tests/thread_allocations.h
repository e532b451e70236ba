// Replaces the global operator new and delete so that a test can count the allocations of the
// calling thread and refuse any one larger than a cap (std::bad_alloc, before a byte is taken).
// Include it in exactly one source file of a test program. Every form that can meet an
// unaligned block is replaced together, so a sanitizer runtime sees matching pairs; malloc's
// own accounting cannot be used, as it hides blocks reused from its caches. ThreadSanitizer's
// runtime defines every form in one object, so under it nothing is replaced: nothing is
// counted and no cap holds (kCountsAllocations).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define WEXO_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WEXO_TEST_TSAN 1
#endif
#endif

namespace WexoTest {

#ifdef WEXO_TEST_TSAN
inline constexpr bool kCountsAllocations = false;
#else
inline constexpr bool kCountsAllocations = true;
#endif

// Allocations by this thread so far.
inline thread_local std::size_t threadAllocations = 0;
// The largest allocation this thread may make; 0 for no cap.
inline thread_local std::size_t threadAllocationCap = 0;

// A cap for one scope.
class AllocationCap {
public:
    explicit AllocationCap(std::size_t bytes) : previous_(threadAllocationCap) {
        threadAllocationCap = bytes;
    }
    ~AllocationCap() { threadAllocationCap = previous_; }
    AllocationCap(const AllocationCap&) = delete;
    AllocationCap& operator=(const AllocationCap&) = delete;

private:
    std::size_t previous_;
};

}  // namespace WexoTest

#ifndef WEXO_TEST_TSAN

namespace {

void* ThreadAllocate(std::size_t size) {
    if (WexoTest::threadAllocationCap != 0 && size > WexoTest::threadAllocationCap)
        throw std::bad_alloc();
    ++WexoTest::threadAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return ThreadAllocate(size); }
void* operator new[](std::size_t size) { return ThreadAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ThreadAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#endif  // WEXO_TEST_TSAN
