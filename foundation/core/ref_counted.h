// Intrusive reference counting: the atomic count base, the owning pointer to anything with
// AddRef/Release (COM interfaces, bind states) and a base class that gives a class its count.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace WexoUtils {

namespace details {

// A new object starts with one owner. The base frees nothing: the owner that drops the last
// reference destroys the object.
class RefCountBase {
public:
    RefCountBase() noexcept = default;
    RefCountBase(const RefCountBase&) = delete;
    RefCountBase& operator=(const RefCountBase&) = delete;

    void AddRefImpl() const noexcept { count_.fetch_add(1, std::memory_order_relaxed); }

    // True exactly when this dropped the last reference and the object may be destroyed.
    bool ReleaseRefImpl() const noexcept {
        return count_.fetch_sub(1, std::memory_order_acq_rel) == 1 && !keepAlive_;
    }

    std::uint32_t RefCount() const noexcept { return count_.load(std::memory_order_acquire); }

protected:
    ~RefCountBase() = default;

private:
    mutable std::atomic<std::uint32_t> count_{1};
    bool keepAlive_ = false;
};

}  // namespace details

// How comlike_ptr adds and drops a reference; specialised for types counted another way.
template <class T>
struct comlike_ref_traits {
    static void AddRef(T* p) noexcept { p->AddRef(); }
    static void Release(T* p) noexcept { p->Release(); }
};

// Owns one reference to a counted object; null is allowed.
template <class T>
class comlike_ptr {
    using Traits = comlike_ref_traits<T>;

public:
    comlike_ptr() noexcept = default;
    comlike_ptr(std::nullptr_t) noexcept {}
    comlike_ptr(const comlike_ptr& other) noexcept : ptr_(other.ptr_) {
        if (ptr_) Traits::AddRef(ptr_);
    }
    comlike_ptr(comlike_ptr&& other) noexcept : ptr_(other.take()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> comlike_ptr(comlike_ptr<U>&& other)
    noexcept : ptr_(other.take()) {}
    ~comlike_ptr() { reset(); }

    // Adds the new reference before dropping the old one, so self-assignment is safe.
    comlike_ptr& operator=(const comlike_ptr& other) noexcept {
        add_ref_and_create(other.ptr_);
        return *this;
    }
    comlike_ptr& operator=(comlike_ptr&& other) noexcept {
        if (this != &other) adopt(other.take());
        return *this;
    }
    comlike_ptr& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    // Holds p with a reference of its own.
    void add_ref_and_create(T* p) noexcept {
        if (p) Traits::AddRef(p);
        adopt(p);
    }
    // Holds p, taking over a reference the caller owns.
    void adopt(T* p) noexcept {
        T* old = std::exchange(ptr_, p);
        if (old) Traits::Release(old);
    }
    // Gives the reference up to the caller and leaves null.
    [[nodiscard]] T* take() noexcept { return std::exchange(ptr_, nullptr); }
    void reset() noexcept { adopt(nullptr); }

    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    T& operator*() const noexcept { return *ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }
    void swap(comlike_ptr& other) noexcept { std::swap(ptr_, other.ptr_); }

    friend bool operator==(const comlike_ptr& a, const comlike_ptr& b) noexcept {
        return a.ptr_ == b.ptr_;
    }
    friend bool operator==(const comlike_ptr& a, std::nullptr_t) noexcept { return !a.ptr_; }

private:
    T* ptr_ = nullptr;
};

// A new handle that adds a reference of its own.
template <class T>
comlike_ptr<T> comlike_wrap(T* p) noexcept {
    comlike_ptr<T> result;
    result.add_ref_and_create(p);
    return result;
}

// A new handle that adopts a reference the caller owns.
template <class T>
comlike_ptr<T> comlike_take(T* p) noexcept {
    comlike_ptr<T> result;
    result.adopt(p);
    return result;
}

template <class T>
struct DefaultRefCountedTraits {
    static void Destroy(const T* p) noexcept { delete p; }
};

// Gives Derived an atomic count with AddRef and Release; the last Release destroys it through
// Traits.
template <class Derived, class Traits = DefaultRefCountedTraits<Derived>>
class RefCounted : public details::RefCountBase {
public:
    void AddRef() const noexcept { AddRefImpl(); }
    void Release() const noexcept {
        if (ReleaseRefImpl()) Traits::Destroy(static_cast<const Derived*>(this));
    }

protected:
    RefCounted() noexcept = default;
    ~RefCounted() = default;
};

}  // namespace WexoUtils
