// Structures of the managed model (thicknesses, grid lengths) carried in a Value as boxed
// objects. T names its managed type with a static ClassType(); unboxing compares that type, so
// it works across the shared library's boundary without RTTI.
#pragma once

#include <optional>

#include "platform/clr/object.h"
#include "platform/clr/value.h"
#include "platform/export.h"

namespace Platform::Clr {

template <class T>
class WEXO_EXPORT Boxed final : public Object {
public:
    explicit Boxed(const T& value) : Object(T::ClassType()), value_(value) {}
    const T& Unbox() const noexcept { return value_; }

private:
    T value_;
};

template <class T>
Value Box(const T& value) {
    return Value(New<Boxed<T>>(value));
}

// The structure a value holds; empty for null or a value of another type.
template <class T>
std::optional<T> Unbox(const Value& value) {
    if (!value.Is<Ref<Object>>()) return std::nullopt;
    const Ref<Object>& object = value.Get<Ref<Object>>();
    if (&object->GetType() != &T::ClassType()) return std::nullopt;
    return static_cast<const Boxed<T>&>(*object).Unbox();
}

}  // namespace Platform::Clr
