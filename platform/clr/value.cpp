/*
 * Moves values between their unboxed form and managed objects: constructing from an object unwraps
 * a box, and ToObject makes one again for primitives and strings.
 */
#include "platform/clr/value.h"

#include "platform/clr/exception.h"
#include "platform/clr/type.h"

namespace Platform::Clr {

// An empty reference leaves the variant at null, so IsNull holds and GetType does not meet an
// empty object.
Value::Value(Ref<Object> object) {
    if (const auto* boxed = dynamic_cast<const BoxedValue*>(object.get()))
        v_ = boxed->Unbox().v_;
    else if (object)
        v_ = std::move(object);
}

Ref<Object> Value::ToObject() const {
    if (IsNull()) return nullptr;
    if (const auto* object = std::get_if<Ref<Object>>(&v_)) return *object;
    return New<BoxedValue>(*this);
}

const Type* Value::GetType() const noexcept {
    // One overload per alternative of the variant; a new alternative needs its own here.
    struct Visitor {
        const Type* operator()(std::monostate) const { return nullptr; }
        const Type* operator()(bool) const { return &Types::Boolean(); }
        const Type* operator()(int32_t) const { return &Types::Int32(); }
        const Type* operator()(uint32_t) const { return &Types::UInt32(); }
        const Type* operator()(int64_t) const { return &Types::Int64(); }
        const Type* operator()(IntPtr) const { return &Types::IntPtr(); }
        const Type* operator()(double) const { return &Types::Double(); }
        const Type* operator()(const std::u16string&) const { return &Types::String(); }
        const Type* operator()(const Ref<Object>& o) const { return &o->GetType(); }
    };
    return std::visit(Visitor{}, v_);
}

void Value::ThrowWrongKind() const {
    const Type* type = GetType();
    throw ArgumentException(u"The value is of type " + (type ? type->FullName() : u"null") +
                            u", not of the type asked for.");
}

// The value must not be null, since its type is dereferenced; ToObject checks that first. The base
// is initialized before value_, so the type is read before the move.
BoxedValue::BoxedValue(Value value) : Object(*value.GetType()), value_(std::move(value)) {}

}  // namespace Platform::Clr
