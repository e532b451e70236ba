// "Controls": Ns.Panel, a user control with dependency properties of every value type the binds
// know and one other, 'Foo' published in the field 'BarProperty', an Object-typed static that
// holds a property, a static whose getter throws, an interface-typed field and two delegate
// fields; Ns.Shadow and Ns.Plain, below; Ns.NotElement, no element; Ns.Throwing, whose
// constructor throws.
#include "platform/clr/exception.h"
#include "platform/wpf/control.h"
#include "platform/wpf/dependency_property.h"
#include "tests/assemblies/assembly_entry.h"

using namespace Platform::Clr;
using Platform::Wpf::DependencyProperty;
using Platform::Wpf::PublishProperty;

namespace {

const Type& ThingInterface() {
    static const Type& type = TypeBuilder(u"Ns.IThing").Interface().Build();
    return type;
}

class Panel final : public Platform::Wpf::UserControl {
public:
    static const Type& Class() {
        static const Type& type = []() -> const Type& {
            TypeBuilder builder(u"Ns.Panel");
            builder.Base(UserControl::ClassType());
            PublishProperty(builder, u"TextProperty", &Text);
            PublishProperty(builder, u"CountProperty", &Count);
            PublishProperty(builder, u"BigProperty", &Big);
            PublishProperty(builder, u"HandleProperty", &Handle);
            PublishProperty(builder, u"FlagsProperty", &Flags);
            PublishProperty(builder, u"ValueProperty", &Number);
            PublishProperty(builder, u"CheckedProperty", &Checked);
            PublishProperty(builder, u"OtherProperty", &Other);
            PublishProperty(builder, u"BarProperty", &Foo);
            builder.StaticField(
                u"Loose", Types::Object(), [](Object*) { return Value(Loose()); }, nullptr);
            builder.StaticField(
                u"BrokenProperty", DependencyProperty::ClassType(),
                [](Object*) -> Value { throw InvalidOperationException(u"no property"); }, nullptr);
            builder.Field<Panel>(u"Thing", ThingInterface(), &Panel::thing);
            builder.Field<Panel>(u"Close", Types::Action(), &Panel::close);
            builder.Field<Panel>(u"Clicked", Types::EventHandler(), &Panel::clicked);
            builder.Constructor({}, [](const Arguments&) { return Ref<Object>(New<Panel>()); });
            builder.Constructor({&Types::Object()},
                                [](const Arguments&) { return Ref<Object>(New<Panel>()); });
            return builder.Build();
        }();
        return type;
    }

    Panel() : UserControl(Class()) {}

    Value thing;
    Value close;
    Value clicked;

private:
    static Ref<DependencyProperty> Make(const char16_t* name, const Type& type) {
        return DependencyProperty::Register(name, type, Class());
    }
#define FIXTURE_PROPERTY(Function, Name, ValueType)         \
    static Ref<DependencyProperty> Function() {             \
        static const auto property = Make(Name, ValueType); \
        return property;                                    \
    }
    FIXTURE_PROPERTY(Text, u"Text", Types::String())
    FIXTURE_PROPERTY(Count, u"Count", Types::Int32())
    FIXTURE_PROPERTY(Big, u"Big", Types::Int64())
    FIXTURE_PROPERTY(Handle, u"Handle", Types::IntPtr())
    FIXTURE_PROPERTY(Flags, u"Flags", Types::UInt32())
    FIXTURE_PROPERTY(Number, u"Value", Types::Double())
    FIXTURE_PROPERTY(Checked, u"Checked", Types::Boolean())
    FIXTURE_PROPERTY(Other, u"Other", Types::Object())
    FIXTURE_PROPERTY(Foo, u"Foo", Types::String())
    FIXTURE_PROPERTY(Loose, u"Loose", Types::Double())
#undef FIXTURE_PROPERTY
};

// Ns.Shadow: a Panel whose own "TextProperty" is a Double property named "Text", listed before
// the base's String one.
Ref<DependencyProperty> ShadowText();
const Type& Shadow() {
    static const Type& type = []() -> const Type& {
        TypeBuilder builder(u"Ns.Shadow");
        builder.Base(Panel::Class());
        PublishProperty(builder, u"TextProperty", &ShadowText);
        return builder.Build();
    }();
    return type;
}
Ref<DependencyProperty> ShadowText() {
    static const auto property = DependencyProperty::Register(u"Text", Types::Double(), Shadow());
    return property;
}

// Ns.Plain: a user control with a String property "Close" and no delegate field.
Ref<DependencyProperty> PlainClose();
const Type& Plain() {
    static const Type& type = []() -> const Type& {
        TypeBuilder builder(u"Ns.Plain");
        builder.Base(Platform::Wpf::UserControl::ClassType());
        PublishProperty(builder, u"CloseProperty", &PlainClose);
        return builder.Build();
    }();
    return type;
}
Ref<DependencyProperty> PlainClose() {
    static const auto property = DependencyProperty::Register(u"Close", Types::String(), Plain());
    return property;
}

const Type& NotElement() {
    static const Type& type = TypeBuilder(u"Ns.NotElement")
                                  .Constructor({}, [](const Arguments&) { return New<Object>(); })
                                  .Build();
    return type;
}

const Type& Throwing() {
    static const Type& type =
        TypeBuilder(u"Ns.Throwing")
            .Constructor({},
                         [](const Arguments&) -> Ref<Object> {
                             throw InvalidOperationException(u"the control refuses to be made");
                         })
            .Build();
    return type;
}

}  // namespace

WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(u"Controls")
        .AddType(u"Ns.Panel", [](Assembly&) -> const Type& { return Panel::Class(); })
        .AddType(u"Ns.Shadow", [](Assembly&) -> const Type& { return Shadow(); })
        .AddType(u"Ns.Plain", [](Assembly&) -> const Type& { return Plain(); })
        .AddType(u"Ns.NotElement", [](Assembly&) -> const Type& { return NotElement(); })
        .AddType(u"Ns.Throwing", [](Assembly&) -> const Type& { return Throwing(); });
    return S_OK;
}
