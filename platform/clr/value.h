// A managed value as reflection and delegates pass it: null, one of the primitive types, a
// string or an object. A boxed primitive is always held unboxed, so equal values compare equal.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/clr/object.h"
#include "platform/export.h"

namespace Platform::Clr {

// System.IntPtr, kept apart from the 64-bit integer it is as wide as.
struct IntPtr {
    intptr_t value = 0;
    friend bool operator==(IntPtr, IntPtr) = default;
};

class WEXO_EXPORT Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(v) {}
    Value(int32_t v) : v_(v) {}
    Value(uint32_t v) : v_(v) {}
    Value(int64_t v) : v_(v) {}
    Value(IntPtr v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(std::u16string v) : v_(std::move(v)) {}
    Value(const char16_t* v) : v_(std::u16string(v)) {}
    // A boxed primitive or string is unboxed.
    Value(Ref<Object> object);
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Value(const Ref<T>& object) : Value(Ref<Object>(object)) {}
    // No pointer silently turns into a bool.
    template <class T>
    Value(T*) = delete;

    bool IsNull() const noexcept { return v_.index() == 0; }
    template <class T>
    bool Is() const noexcept {
        return std::holds_alternative<T>(v_);
    }
    // Throws ArgumentException when the value holds another kind.
    template <class T>
    const T& Get() const {
        if (const T* p = std::get_if<T>(&v_)) return *p;
        ThrowWrongKind();
    }
    // The object itself; a primitive or string is boxed; null for null.
    Ref<Object> ToObject() const;
    // Null for null.
    const Type* GetType() const noexcept;

    friend bool operator==(const Value&, const Value&) = default;

private:
    [[noreturn]] void ThrowWrongKind() const;

    std::variant<std::monostate, bool, int32_t, uint32_t, int64_t, IntPtr, double, std::u16string,
                 Ref<Object>>
        v_;
};

// A primitive or string as an object of its type (System.Int32, System.String, ...).
class WEXO_EXPORT BoxedValue : public Object {
public:
    explicit BoxedValue(Value value);
    const Value& Unbox() const noexcept { return value_; }

private:
    Value value_;
};

}  // namespace Platform::Clr
