// The root of managed objects: an atomic intrusive count and the object's type, held through
// Ref<T>. Objects live on the heap (New<T>) and go with their last reference, through the
// finaliser queue when their type declares a finaliser. Cycles are never collected.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/export.h"

namespace Platform::Clr {

class Type;

class WEXO_EXPORT Object {
public:
    // A plain System.Object.
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const Type& GetType() const noexcept { return *type_; }

    void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const noexcept;

protected:
    // Each class passes its own type up, so a derived class passes the type it was made as.
    explicit Object(const Type& type) noexcept : type_(&type) {}
    virtual ~Object();

private:
    friend struct ObjectAccess;
    const Type* type_;
    mutable std::atomic<int32_t> refs_{0};
    // How many of refs_ belong to weak handles, which a collection may drop.
    mutable std::atomic<int32_t> weakRefs_{0};
};

// A counted reference; converts to a reference of a base class.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T* p) noexcept : p_(p) {
        if (p_) p_->AddRef();
    }
    Ref(const Ref& other) noexcept : Ref(other.p_) {}
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : Ref(other.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : p_(other.Detach()) {}
    ~Ref() { reset(); }

    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Hands the reference over to the caller.
    T* Detach() noexcept { return std::exchange(p_, nullptr); }

    template <class U>
    bool operator==(const Ref<U>& other) const noexcept {
        return static_cast<const Object*>(p_) == static_cast<const Object*>(other.get());
    }
    bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> New(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// The object as a T, or null when it is none.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
    return Ref<T>(dynamic_cast<T*>(ref.get()));
}

}  // namespace Platform::Clr
