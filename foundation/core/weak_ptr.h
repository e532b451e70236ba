// Weak pointers: a target owns a factory, and when the factory goes every weak pointer it handed
// out reads invalid. Counts and the invalidated flag are atomic, so weak pointers may be copied,
// tested and dropped on any thread; testing does not keep the target alive.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "foundation/core/ref_counted.h"
#include "platform/export.h"

namespace WexoUtils {

namespace details {

// Shared between the owner side and every weak reference; freed with the last of them.
struct WeakFlagBlock : RefCountBase {
    std::atomic<std::uint8_t> invalidated{0};
};

class WEXO_EXPORT WeakReference {
public:
    WeakReference() noexcept = default;
    // Takes over one reference to the block.
    explicit WeakReference(WeakFlagBlock* adopted) noexcept : block_(adopted) {}
    WeakReference(const WeakReference& other) noexcept;
    WeakReference(WeakReference&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    WeakReference& operator=(const WeakReference& other) noexcept;
    WeakReference& operator=(WeakReference&& other) noexcept;
    ~WeakReference() { Reset(); }

    bool IsValid() const noexcept;
    bool HasBlock() const noexcept { return block_ != nullptr; }
    void Reset() noexcept;

private:
    WeakFlagBlock* block_ = nullptr;
};

// The target's side: creates the block and invalidates it when destroyed.
class WEXO_EXPORT WeakReferenceOwner {
public:
    WeakReferenceOwner();
    WeakReferenceOwner(const WeakReferenceOwner&) = delete;
    WeakReferenceOwner& operator=(const WeakReferenceOwner&) = delete;
    ~WeakReferenceOwner();

    WeakReference GetRef() const noexcept;

private:
    WeakFlagBlock* block_;
};

class WeakPtrBase {
public:
    // Valid while the target's factory lives and the pointer is set.
    bool IsValid() const noexcept { return ptr_ != nullptr && ref_.IsValid(); }
    const WeakReference& Reference() const noexcept { return ref_; }

protected:
    WeakPtrBase() noexcept = default;
    WeakPtrBase(WeakReference ref, void* ptr) noexcept : ref_(std::move(ref)), ptr_(ptr) {}
    WeakPtrBase(const WeakPtrBase&) noexcept = default;
    WeakPtrBase(WeakPtrBase&& other) noexcept
        : ref_(std::move(other.ref_)), ptr_(std::exchange(other.ptr_, nullptr)) {}
    WeakPtrBase& operator=(const WeakPtrBase&) noexcept = default;
    WeakPtrBase& operator=(WeakPtrBase&& other) noexcept {
        ref_ = std::move(other.ref_);
        ptr_ = std::exchange(other.ptr_, nullptr);
        return *this;
    }
    ~WeakPtrBase() = default;

    void* RawPointer() const noexcept { return ptr_; }

private:
    WeakReference ref_;
    void* ptr_ = nullptr;
};

class WeakPtrFactoryBase {
protected:
    explicit WeakPtrFactoryBase(void* owner) noexcept : ptr_(owner) {}
    WeakPtrFactoryBase(const WeakPtrFactoryBase&) = delete;
    WeakPtrFactoryBase& operator=(const WeakPtrFactoryBase&) = delete;
    ~WeakPtrFactoryBase() { ptr_ = nullptr; }

    WeakReference GetRef() const noexcept { return owner_.GetRef(); }
    void* RawPointer() const noexcept { return ptr_; }

private:
    WeakReferenceOwner owner_;
    void* ptr_;
};

}  // namespace details

template <class T>
class WeakPtrFactory;

// Dereferences to the raw target; test IsValid before use.
template <class T>
class WeakPtr : public details::WeakPtrBase {
public:
    WeakPtr() noexcept = default;
    WeakPtr(std::nullptr_t) noexcept {}

    T* get() const noexcept { return static_cast<T*>(RawPointer()); }
    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return IsValid(); }

private:
    friend class WeakPtrFactory<T>;
    WeakPtr(details::WeakReference ref, T* ptr) noexcept : WeakPtrBase(std::move(ref), ptr) {}
};

// A member of the target; destroy it first so pending weak callbacks see the target as gone.
template <class T>
class WeakPtrFactory : public details::WeakPtrFactoryBase {
public:
    explicit WeakPtrFactory(T* owner) noexcept : WeakPtrFactoryBase(owner) {}

    WeakPtr<T> GetWeakPtr() const noexcept {
        return WeakPtr<T>(GetRef(), static_cast<T*>(RawPointer()));
    }
};

}  // namespace WexoUtils
