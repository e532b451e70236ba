/*
 * Describes the source object to the runtime, so that bindings reach its properties and its event
 * method by name. ClassType builds the description once; each accessor in it receives a plain
 * Object, casts it through Self and calls a typed member, which reads or writes the native bind.
 * Text takes a path of its own because it is converted between managed and native strings.
 */
#include "hosting/binding/managed_interop_ds.h"

#include "foundation/strings/managed_text.h"
#include "hosting/wpf/string_converter.h"

using Platform::Clr::Object;
using Platform::Clr::Value;
namespace Types = Platform::Clr::Types;

namespace {

// The cast is unchecked, so the target must be a CManagedInteropDS. Const is enough even for
// setters, which change the bind's source and not this object.
const CManagedInteropDS& Self(Object* target) { return *static_cast<CManagedInteropDS*>(target); }

// One typed property: the getter's result boxed, the setter fed the unboxed value.
template <auto Get, auto Set, class V>
void AddProperty(Platform::Clr::TypeBuilder& builder, const char16_t* name,
                 const Platform::Clr::Type& type) {
    // Get and Set are template arguments, so the lambdas capture nothing. A null value is written
    // as V{}: null given to Int32Property writes 0.
    builder.Property(
        name, type, [](Object* target) { return Value((Self(target).*Get)()); },
        [](Object* target, const Value& value) {
            (Self(target).*Set)(value.IsNull() ? V{} : value.Get<V>());
        });
}

}  // namespace

const Platform::Clr::Type& CManagedInteropDS::ClassType() {
    // Built on the first call, at the latest when the first instance passes ClassType() to its
    // base; later calls return the same type.
    static const Platform::Clr::Type& type = []() -> const Platform::Clr::Type& {
        using DS = CManagedInteropDS;
        Platform::Clr::TypeBuilder builder(u"CManagedInteropDS");
        builder.Property(
            u"StringProperty", Types::String(),
            [](Object* target) { return Self(target).GetStringProperty(); },
            [](Object* target, const Value& value) { Self(target).SetStringProperty(value); });
        AddProperty<&DS::GetDoubleProperty, &DS::SetDoubleProperty, double>(
            builder, u"DoubleProperty", Types::Double());
        AddProperty<&DS::GetInt32Property, &DS::SetInt32Property, int32_t>(
            builder, u"Int32Property", Types::Int32());
        AddProperty<&DS::GetInt64Property, &DS::SetInt64Property, int64_t>(
            builder, u"Int64Property", Types::Int64());
        // Goes through a 64-bit integer bind, as Int64Property does; with an int bind it reads
        // zero.
        AddProperty<&DS::GetIntPtrProperty, &DS::SetIntPtrProperty, Platform::Clr::IntPtr>(
            builder, u"IntPtrProperty", Types::IntPtr());
        AddProperty<&DS::GetUInt32Property, &DS::SetUInt32Property, uint32_t>(
            builder, u"UInt32Property", Types::UInt32());
        AddProperty<&DS::GetBooleanProperty, &DS::SetBooleanProperty, bool>(
            builder, u"BooleanProperty", Types::Boolean());
        builder.Method(u"InvokeEvent", Types::Void(), {}, [](Object* target, const auto&) {
            Self(target).InvokeEvent();
            return Value();
        });
        return builder.Build();
    }();
    return type;
}

Value CManagedInteropDS::GetStringProperty() const {
    // Without this test an unbound object would read as empty text instead of null.
    if (!m_pBind) return Value();
    const WexoPlatform::WexoStringW text = Read<WexoPlatform::WexoStringW>();
    return Value(WexoPlatform::ToManaged(text));
}

void CManagedInteropDS::SetStringProperty(const Value& value) const {
    Write(WStringConverter::ConvertBack(value));
}

void CManagedInteropDS::InvokeEvent() const {
    // The cast gives null for a data bind and after UnBind alike, so both calls do nothing.
    if (const auto* bind = dynamic_cast<const Framework::IEventBind*>(m_pBind)) bind->Invoke();
}
