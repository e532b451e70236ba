// A value of any copyable type, reached only by its exact type. Values of at most 8 bytes live
// inside the object next to their holder's table pointer; larger ones in a heap holder.
// Equality and ordering come from AnyTraits<T>, given explicitly per type; a type without a
// trait compares unequal, even to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/core/guid.h"
#include "foundation/core/multi_language_string.h"
#include "foundation/core/time.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/guid.h"

namespace WexoUtils {

// No equality, no ordering.
template <class T>
struct AnyTraits {
    static constexpr bool kHasEqual = false;
    static constexpr bool kHasLess = false;
};

// The type's own == and <.
template <class T>
struct AnyOwnComparison {
    static constexpr bool kHasEqual = true;
    static constexpr bool kHasLess = true;
    static bool Equal(const T& a, const T& b) { return a == b; }
    static bool Less(const T& a, const T& b) { return a < b; }
};

// The type's own ==; no ordering.
template <class T>
struct AnyEqualityOnly {
    static constexpr bool kHasEqual = true;
    static constexpr bool kHasLess = false;
    static bool Equal(const T& a, const T& b) { return a == b; }
};

// An enumeration compared by its integer value.
template <class T>
struct AnyEnumComparison {
    static constexpr bool kHasEqual = true;
    static constexpr bool kHasLess = true;
    static bool Equal(T a, T b) { return static_cast<long long>(a) == static_cast<long long>(b); }
    static bool Less(T a, T b) { return static_cast<long long>(a) < static_cast<long long>(b); }
};

// A pointer compared by address; the pointee is neither owned nor looked at.
template <class T>
struct AnyAddressComparison {
    static constexpr bool kHasEqual = true;
    static constexpr bool kHasLess = true;
    static bool Equal(T a, T b) { return a == b; }
    static bool Less(T a, T b) {
        return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    }
};

// Equal when all bytes are; ordered by the bytes as unsigned values in memory order.
template <class T>
struct AnyByteComparison {
    static constexpr bool kHasEqual = true;
    static constexpr bool kHasLess = true;
    static bool Equal(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
    static bool Less(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

template <>
struct AnyTraits<bool> : AnyOwnComparison<bool> {};
template <>
struct AnyTraits<int> : AnyOwnComparison<int> {};
template <>
struct AnyTraits<long> : AnyOwnComparison<long> {};
template <>
struct AnyTraits<double> : AnyOwnComparison<double> {};
template <>
struct AnyTraits<GUID> : AnyByteComparison<GUID> {};
template <>
struct AnyTraits<Guid> : AnyByteComparison<Guid> {};
// MultiLanguageString has no trait: two of them never compare equal in an Any.

// Tick counts compared as unsigned numbers, so times before 1601 order after all others.
template <>
struct AnyTraits<Time> {
    static constexpr bool kHasEqual = true;
    static constexpr bool kHasLess = true;
    static bool Equal(Time a, Time b) { return a.Ticks() == b.Ticks(); }
    static bool Less(Time a, Time b) {
        return static_cast<std::uint64_t>(a.Ticks()) < static_cast<std::uint64_t>(b.Ticks());
    }
};

namespace details {
// Text order of the wide string: characters compared up to the shorter length as UTF-16 would
// order them, then the shorter text first.
WEXO_EXPORT bool WideTextLess(const wchar_t* a, std::int32_t aLength, const wchar_t* b,
                              std::int32_t bLength) noexcept;
}  // namespace details

// Equal: same length and characters (embedded NULs included).
template <>
struct AnyTraits<WexoPlatform::WexoStringT<wchar_t>> {
    using String = WexoPlatform::WexoStringT<wchar_t>;
    static constexpr bool kHasEqual = true;
    static constexpr bool kHasLess = true;
    static bool Equal(const String& a, const String& b) {
        const std::int32_t n = a.GetLength();
        return n == b.GetLength() &&
               std::memcmp(a.GetString(), b.GetString(), sizeof(wchar_t) * n) == 0;
    }
    static bool Less(const String& a, const String& b) {
        return details::WideTextLess(a.GetString(), a.GetLength(), b.GetString(), b.GetLength());
    }
};

// A vector compares as its elements do: equal when the lengths and all elements are,
// lexicographic by the element's less-than.
template <class T, class A>
struct AnyTraits<std::vector<T, A>> {
    static constexpr bool kHasEqual = AnyTraits<T>::kHasEqual;
    static constexpr bool kHasLess = AnyTraits<T>::kHasLess;
    static bool Equal(const std::vector<T, A>& a, const std::vector<T, A>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!AnyTraits<T>::Equal(a[i], b[i])) return false;
        return true;
    }
    static bool Less(const std::vector<T, A>& a, const std::vector<T, A>& b) {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (AnyTraits<T>::Less(a[i], b[i])) return true;
            if (AnyTraits<T>::Less(b[i], a[i])) return false;
        }
        return a.size() < b.size();
    }
};

class WEXO_EXPORT Any {
public:
    // What Type reports for an empty value.
    struct null_holder_type {};

    class HolderInterface {
    public:
        virtual ~HolderInterface() = default;
        // Builds a copy of this holder into the empty destination.
        virtual void Clone(Any& destination) const = 0;
        // As Clone, moving the value; this holder keeps a valid, emptied value.
        virtual void Move(Any& destination) = 0;
        // The caller ensures that other holds the same type.
        virtual void SameTypeAssign(const HolderInterface& other) = 0;
        virtual bool IsEqual(const HolderInterface& other) const = 0;
        virtual const std::type_info& Type() const noexcept = 0;
        virtual bool IsLess(const HolderInterface& other) const = 0;
        virtual bool HasEnum() const noexcept = 0;
        virtual int GetEnumAsInt() const noexcept = 0;

    protected:
        HolderInterface() = default;
        HolderInterface(const HolderInterface&) = default;
        HolderInterface& operator=(const HolderInterface&) = default;
    };

    // E: IsEqual uses the type's equality; L: IsLess uses its ordering.
    template <class T, bool E, bool L>
    class Holder;

    template <class T>
    using HolderFor = Holder<T, AnyTraits<T>::kHasEqual, AnyTraits<T>::kHasLess>;

    class DataBuffer {
    public:
        static constexpr std::size_t kSize = 16;

        // Values of at most 8 bytes are held in place; they must survive a byte copy.
        template <class T>
        static constexpr bool kInPlace = sizeof(T) <= 8 && alignof(T) <= 8;

        // Build T's holder into this empty buffer, in place or on the heap by the size rule.
        template <class T>
        void SetData(const T& value) {
            Build<T>(value);
        }
        template <class T>
        void MoveData(T&& value) {
            Build<std::remove_cvref_t<T>>(std::move(value));
        }

        bool IsHeap() const noexcept { return heap_; }
        HolderInterface* Get() const noexcept {
            if (!heap_)
                return std::launder(
                    reinterpret_cast<HolderInterface*>(const_cast<unsigned char*>(bytes_)));
            HolderInterface* holder;
            std::memcpy(&holder, bytes_, sizeof holder);
            return holder;
        }

    private:
        friend class Any;

        template <class T, class V>
        void Build(V&& value) {
            using H = HolderFor<T>;
            if constexpr (kInPlace<T>) {
                static_assert(sizeof(H) <= kSize && alignof(H) <= 8);
                ::new (static_cast<void*>(bytes_)) H(std::forward<V>(value));
                heap_ = false;
            } else {
                HolderInterface* holder = new H(std::forward<V>(value));
                std::memcpy(bytes_, &holder, sizeof holder);
                heap_ = true;
            }
        }

        void Clear() noexcept {
            std::memset(bytes_, 0, kSize);
            heap_ = true;
        }

        alignas(8) unsigned char bytes_[kSize] = {};
        bool heap_ = true;
    };

    Any() noexcept = default;

    template <class T>
    requires(!std::is_base_of_v<Any, std::remove_cvref_t<T>>) Any(T&& value) {
        if constexpr (std::is_rvalue_reference_v<T&&>)
            data_.MoveData(std::move(value));
        else
            data_.SetData<std::remove_cvref_t<T>>(value);
    }

    Any(const Any& other) {
        if (!other.IsEmpty()) other.data_.Get()->Clone(*this);
    }

    Any(Any&& other) noexcept {
        if (other.data_.IsHeap())
            std::swap(data_.bytes_, other.data_.bytes_);
        else
            other.data_.Get()->Move(*this);
    }

    ~Any() { Destroy(); }

    Any& operator=(const Any& other) {
        if (this == &other) return *this;
        if (IsEmpty()) {
            if (!other.IsEmpty()) other.data_.Get()->Clone(*this);
        } else if (Type() != other.Type()) {
            Any copy(other);
            Swap(copy);
        } else {
            data_.Get()->SameTypeAssign(*other.data_.Get());
        }
        return *this;
    }

    Any& operator=(Any&& other) noexcept {
        if (this != &other) {
            Any taken(std::move(other));
            Swap(taken);
        }
        return *this;
    }

    // Same type: the held value is assigned, no new holder. Another type: the new holder is
    // built first, so a failure leaves the old value.
    template <class T>
    requires(!std::is_base_of_v<Any, std::remove_cvref_t<T>>) Any& operator=(T&& value) {
        using V = std::remove_cvref_t<T>;
        if (IsEmpty()) {
            Any(std::forward<T>(value)).Swap(*this);
        } else if (IsTypeCompatible<V>()) {
            Value<V>() = std::forward<T>(value);
        } else {
            Any replacement(std::forward<T>(value));
            Swap(replacement);
        }
        return *this;
    }

    bool IsEmpty() const noexcept { return data_.IsHeap() && data_.Get() == nullptr; }

    const std::type_info& Type() const noexcept {
        return IsEmpty() ? typeid(null_holder_type) : data_.Get()->Type();
    }

    template <class T>
    bool IsTypeCompatible() const noexcept {
        return !IsEmpty() && data_.Get()->Type() == typeid(T);
    }

    // Throws std::bad_cast unless the held type is exactly T; the value is left unchanged.
    template <class T>
    T& Get() {
        if (!IsTypeCompatible<T>()) throw std::bad_cast();
        return Value<T>();
    }
    template <class T>
    const T& Get() const {
        if (!IsTypeCompatible<T>()) throw std::bad_cast();
        return const_cast<Any*>(this)->Value<T>();
    }

    template <class T>
    T TryGet(T fallback) const {
        if (!IsTypeCompatible<T>()) return fallback;
        return const_cast<Any*>(this)->Value<T>();
    }

    // Exchanges buffers and heap flags as raw bytes; in-place holders move with their bytes.
    Any& Swap(Any& other) noexcept {
        std::swap(data_.bytes_, other.data_.bytes_);
        std::swap(data_.heap_, other.data_.heap_);
        return *this;
    }

    // Holders, for code that compares two values of the same type; null when empty.
    const HolderInterface* GetHolder() const noexcept { return data_.Get(); }
    bool IsHeld() const noexcept { return !IsEmpty(); }
    bool IsHeldInPlace() const noexcept { return !data_.IsHeap(); }
    bool HasEnum() const noexcept { return !IsEmpty() && data_.Get()->HasEnum(); }
    int GetEnumAsInt() const noexcept { return IsEmpty() ? 0 : data_.Get()->GetEnumAsInt(); }

    friend bool operator==(const Any& a, const Any& b) {
        if (a.Type() != b.Type()) return false;
        if (a.IsEmpty()) return true;
        return a.data_.Get()->IsEqual(*b.data_.Get());
    }

private:
    template <class T>
    T& Value() noexcept;

    void Destroy() noexcept {
        HolderInterface* holder = data_.Get();
        if (data_.IsHeap())
            delete holder;
        else
            holder->~HolderInterface();
        data_.Clear();
    }

    DataBuffer data_;
};

template <class T>
class Any::Holder<T, false, false> : public Any::HolderInterface {
public:
    template <class V>
    explicit Holder(V&& value) : value_(std::forward<V>(value)) {}

    void Clone(Any& destination) const override { destination.data_.SetData<T>(value_); }
    void Move(Any& destination) override { destination.data_.MoveData(std::move(value_)); }
    void SameTypeAssign(const HolderInterface& other) override {
        value_ = static_cast<const Holder&>(other).value_;
    }
    bool IsEqual(const HolderInterface&) const override { return false; }
    const std::type_info& Type() const noexcept override { return typeid(T); }
    bool IsLess(const HolderInterface&) const override { return false; }
    bool HasEnum() const noexcept override { return std::is_enum_v<T>; }
    int GetEnumAsInt() const noexcept override {
        if constexpr (std::is_enum_v<T>)
            return static_cast<int>(value_);
        else
            return 0;
    }

    T value_;
};

template <class T, bool L>
class Any::Holder<T, true, L> : public Any::Holder<T, false, false> {
    using Base = Any::Holder<T, false, false>;

public:
    using Base::Base;

    bool IsEqual(const HolderInterface& other) const override {
        return other.Type() == typeid(T) &&
               AnyTraits<T>::Equal(this->value_, static_cast<const Base&>(other).value_);
    }
    bool IsLess(const HolderInterface& other) const override {
        if constexpr (L)
            return other.Type() == typeid(T) &&
                   AnyTraits<T>::Less(this->value_, static_cast<const Base&>(other).value_);
        else
            return false;
    }
};

template <class T>
T& Any::Value() noexcept {
    return static_cast<Holder<T, false, false>*>(data_.Get())->value_;
}

}  // namespace WexoUtils
