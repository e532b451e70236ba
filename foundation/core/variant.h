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
    requires kAllows<std::remove_cvref_t<T>> Variant(T&& value) : m_value(std::forward<T>(value)) {}

    // Takes the holder over; std::bad_cast when the value is of a type outside the list, and the
    // source keeps it then.
    explicit Variant(Any&& value) {
        Check(value);
        m_value = std::move(value);
    }
    explicit Variant(const Any& value) {
        Check(value);
        m_value = value;
    }

    template <class T>
    requires kAllows<std::remove_cvref_t<T>> Variant& operator=(T&& value) {
        m_value = std::forward<T>(value);
        return *this;
    }

    const Any& AsAny() const noexcept { return m_value; }
    operator const Any&() const noexcept { return m_value; }
    // Moves the holder out; the variant is empty afterwards.
    Any Release() noexcept { return std::move(m_value); }

    bool IsEmpty() const noexcept { return m_value.IsEmpty(); }
    const std::type_info& Type() const noexcept { return m_value.Type(); }

    template <class T>
    bool IsTypeCompatible() const noexcept {
        static_assert(kAllows<T>);
        return m_value.IsTypeCompatible<T>();
    }
    template <class T>
    T& Get() {
        static_assert(kAllows<T>);
        return m_value.Get<T>();
    }
    template <class T>
    const T& Get() const {
        static_assert(kAllows<T>);
        return m_value.Get<T>();
    }
    template <class T>
    T TryGet(T fallback) const {
        static_assert(kAllows<T>);
        return m_value.TryGet<T>(std::move(fallback));
    }

    friend bool operator==(const Variant& a, const Variant& b) { return a.m_value == b.m_value; }

private:
    static void Check(const Any& value) {
        if (!value.IsEmpty() && !(value.IsTypeCompatible<Ts>() || ...)) throw std::bad_cast();
    }

    Any m_value;
};

}  // namespace WexoUtils
