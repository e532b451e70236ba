// An any-value restricted to a fixed list of types: it holds one of them or nothing, and turns
// into and out of a plain Any by moving the holder, never by copying the value.
#pragma once

#include <type_traits>
#include <typeinfo>
#include <utility>

#include "foundation/core/any.h"

namespace WexoUtils {

template <class... Ts>
class Variant {
    static_assert(sizeof...(Ts) >= 1 && sizeof...(Ts) <= 10, "a variant lists 1 to 10 types");

public:
    template <class T>
    static constexpr bool kAllows = (std::is_same_v<T, Ts> || ...);

    Variant() noexcept = default;

    template <class T>
    requires kAllows<std::remove_cvref_t<T>> Variant(T&& value) : value_(std::forward<T>(value)) {}

    // Takes the holder over; std::bad_cast when the value is of a type outside the list, and the
    // source keeps it then.
    explicit Variant(Any&& value) {
        Check(value);
        value_ = std::move(value);
    }
    explicit Variant(const Any& value) {
        Check(value);
        value_ = value;
    }

    template <class T>
    requires kAllows<std::remove_cvref_t<T>> Variant& operator=(T&& value) {
        value_ = std::forward<T>(value);
        return *this;
    }

    const Any& AsAny() const noexcept { return value_; }
    operator const Any&() const noexcept { return value_; }
    // Moves the holder out; the variant is empty afterwards.
    Any Release() noexcept { return std::move(value_); }

    bool IsEmpty() const noexcept { return value_.IsEmpty(); }
    const std::type_info& Type() const noexcept { return value_.Type(); }

    template <class T>
    bool IsTypeCompatible() const noexcept {
        static_assert(kAllows<T>);
        return value_.IsTypeCompatible<T>();
    }
    template <class T>
    T& Get() {
        static_assert(kAllows<T>);
        return value_.Get<T>();
    }
    template <class T>
    const T& Get() const {
        static_assert(kAllows<T>);
        return value_.Get<T>();
    }
    template <class T>
    T TryGet(T fallback) const {
        static_assert(kAllows<T>);
        return value_.TryGet<T>(std::move(fallback));
    }

    friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

private:
    static void Check(const Any& value) {
        if (!value.IsEmpty() && !(value.IsTypeCompatible<Ts>() || ...)) throw std::bad_cast();
    }

    Any value_;
};

}  // namespace WexoUtils
