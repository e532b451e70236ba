// "Controls": Ns.Panel, a user control with dependency properties of every value type the binds
// know and one other, 'Foo' published in the field 'BarProperty', an Object-typed static that
// holds a property, a static whose getter throws, an interface-typed field and two delegate
// fields; Ns.Shadow, Ns.Plain, Ns.Sized and Ns.Dialog, below; Ns.NotElement, no element;
// Ns.Throwing, whose constructor throws.
#include <limits>
#include <string>

#include "platform/clr/exception.h"
#include "platform/wpf/binding.h"
#include "platform/wpf/control.h"
#include "platform/wpf/dependency_property.h"
#include "platform/wpf/window.h"
#include "tests/assemblies/assembly_entry.h"

using namespace Platform::Clr;
using Platform::Wpf::DependencyProperty;
using Platform::Wpf::PublishProperty;

namespace {

// Serves only as the declared type of Panel's "Thing" field.
const Type& ThingInterface() {
    static const Type& type = TypeBuilder(u"Ns.IThing").Interface().Build();
    return type;
}

class Panel final : public Platform::Wpf::UserControl {
public:
    // The type is built on the first call and the same one is returned afterwards. The Panel
    // constructor and each property registration go through here.
    static const Type& Class() {
        static const Type& type = []() -> const Type& {
            TypeBuilder builder(u"Ns.Panel");
            builder.Base(UserControl::ClassType());
            // The accessor is handed over, not the property itself: making a property calls
            // Class(), which must not be entered again while this initializer is still running.
            PublishProperty(builder, u"TextProperty", &Text);
            PublishProperty(builder, u"CountProperty", &Count);
            PublishProperty(builder, u"BigProperty", &Big);
            PublishProperty(builder, u"HandleProperty", &Handle);
            PublishProperty(builder, u"FlagsProperty", &Flags);
            // The accessor is called Number because a member function named Value would hide the
            // type Value that the fields below are declared with. The property's own name is still
            // "Value".
            PublishProperty(builder, u"ValueProperty", &Number);
            PublishProperty(builder, u"CheckedProperty", &Checked);
            PublishProperty(builder, u"OtherProperty", &Other);
            PublishProperty(builder, u"BarProperty", &Foo);
            // The declared type is only Object, so nothing but the value read from the field shows
            // that it holds a property.
            builder.StaticField(
                u"Loose", Types::Object(), [](Object*) { return Value(Loose()); }, nullptr);
            // Building the type succeeds and the exception comes only when the field is read. The
            // lambda needs its written return type, since without a return statement it would be
            // deduced as void.
            builder.StaticField(
                u"BrokenProperty", DependencyProperty::ClassType(),
                [](Object*) -> Value { throw InvalidOperationException(u"no property"); }, nullptr);
            // Each of the three instance fields is kept in a Value member, whatever type it is
            // declared with here; only the declared type tells a delegate field from the interface
            // one.
            builder.Field<Panel>(u"Thing", ThingInterface(), &Panel::thing);
            builder.Field<Panel>(u"Close", Types::Action(), &Panel::close);
            builder.Field<Panel>(u"Clicked", Types::EventHandler(), &Panel::clicked);
            builder.Constructor({}, [](const Arguments&) { return Ref<Object>(New<Panel>()); });
            // Drops its argument and makes the same panel as the constructor without parameters.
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
    // Registers with Panel as the owner, so Panel's type is complete before its first property
    // exists.
    static Ref<DependencyProperty> Make(const char16_t* name, const Type& type) {
        return DependencyProperty::Register(name, type, Class());
    }
// The static local registers the property on the accessor's first call and hands out that same
// property from then on. A second registration of the same name and owner would be an error in
// WPF.
#define FIXTURE_PROPERTY(Function, Name, ValueType)         \
    static Ref<DependencyProperty> Function() {             \
        static const auto property = Make(Name, ValueType); \
        return property;                                    \
    }
    // The first argument names the C++ accessor and the second the property. They differ for
    // Number, which registers "Value".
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
// The type needs the address of ShadowText and ShadowText needs the type as its owner, hence the
// declaration ahead of both. No constructor is registered here.
const Type& Shadow() {
    static const Type& type = []() -> const Type& {
        TypeBuilder builder(u"Ns.Shadow");
        builder.Base(Panel::Class());
        PublishProperty(builder, u"TextProperty", &ShadowText);
        return builder.Build();
    }();
    return type;
}
// The owner is Shadow, not Panel, which lets a second property named "Text" exist beside Panel's
// String one with a different type.
Ref<DependencyProperty> ShadowText() {
    static const auto property = DependencyProperty::Register(u"Text", Types::Double(), Shadow());
    return property;
}

// Ns.Plain: a user control with a String property "Close" and no delegate field.
Ref<DependencyProperty> PlainClose();
// Refers to its accessor in the same way as Shadow. "Close" is a dependency property here, while
// in Panel it is a field of type Action.
const Type& Plain() {
    static const Type& type = []() -> const Type& {
        TypeBuilder builder(u"Ns.Plain");
        builder.Base(Platform::Wpf::UserControl::ClassType());
        PublishProperty(builder, u"CloseProperty", &PlainClose);
        return builder.Build();
    }();
    return type;
}
// Must first be called after Plain() has finished building, because it asks for that type as the
// owner.
Ref<DependencyProperty> PlainClose() {
    static const auto property = DependencyProperty::Register(u"Close", Types::String(), Plain());
    return property;
}

// Ns.Sized: a user control that takes its sizes and Tag from public statics the test sets
// before the control is made ("Next..."), and a child text box.
struct SizedSettings {
    // Unless a test changes them, a control is 200 by 100, with minimums of 0 and infinite
    // maximums, so no limit takes effect.
    double width = 200, height = 100, minWidth = 0, minHeight = 0;
    double maxWidth = std::numeric_limits<double>::infinity();
    double maxHeight = std::numeric_limits<double>::infinity();
    Value tag;
};
// One instance lives until the program ends, so the member addresses given to the static fields
// stay valid. Values set for one control remain for the next until they are changed.
SizedSettings& Next() {
    static SizedSettings settings;
    return settings;
}
class Sized final : public Platform::Wpf::UserControl {
public:
    static const Type& Class() {
        static const Type& type = []() -> const Type& {
            TypeBuilder builder(u"Ns.Sized");
            builder.Base(UserControl::ClassType());
            // These fields point straight at the shared settings, so setting "NextWidth" to 300
            // makes the next control 300 wide.
            builder.StaticField(u"NextWidth", Types::Double(), &Next().width);
            builder.StaticField(u"NextHeight", Types::Double(), &Next().height);
            builder.StaticField(u"NextMinWidth", Types::Double(), &Next().minWidth);
            builder.StaticField(u"NextMinHeight", Types::Double(), &Next().minHeight);
            builder.StaticField(u"NextMaxWidth", Types::Double(), &Next().maxWidth);
            builder.StaticField(u"NextMaxHeight", Types::Double(), &Next().maxHeight);
            builder.StaticField(u"NextTag", Types::Object(), &Next().tag);
            builder.Constructor({}, [](const Arguments&) { return Ref<Object>(New<Sized>()); });
            return builder.Build();
        }();
        return type;
    }
    // The settings are copied onto the control while it is made; changing them later does not
    // affect controls that already exist.
    Sized() : UserControl(Class()) {
        const SizedSettings& next = Next();
        SetWidth(next.width);
        SetHeight(next.height);
        SetMinWidth(next.minWidth);
        SetMinHeight(next.minHeight);
        SetMaxWidth(next.maxWidth);
        SetMaxHeight(next.maxHeight);
        SetTag(next.tag);
    }
};

// Ns.Dialog: a window with the String property "Caption", the Int32 property "Count", and
// "Echo", which the dialog binds itself (two-way, explicit) to the String property "Value" of
// an Ns.EchoSource; what reaches that source is kept in the static "Echoed" ("throw" makes the
// source throw).
std::u16string& Echoed() {
    // One text shared by the source's "Value" property and the dialog's static "Echoed" field, so
    // a test can read what arrived without holding the source object.
    static std::u16string text;
    return text;
}
// The property's getter and setter ignore the instance and use the shared text, so every source
// object shows the same value.
const Type& EchoSource() {
    static const Type& type =
        TypeBuilder(u"Ns.EchoSource")
            .Property(
                u"Value", Types::String(), [](Object*) { return Value(Echoed()); },
                [](Object*, const Value& v) {
                    // Stored before the check, so "throw" can still be read from Echoed after the
                    // setter has thrown. A null arrives as an empty text.
                    Echoed() = v.IsNull() ? u"" : v.Get<std::u16string>();
                    if (Echoed() == u"throw") throw InvalidOperationException(u"echo refused");
                })
            .Build();
    return type;
}
// Carries no state of its own; it only gives the binding an object of type Ns.EchoSource.
class EchoObject final : public Object {
public:
    EchoObject() : Object(EchoSource()) {}
};
class Dialog final : public Platform::Wpf::Window {
public:
    // Built once like the other types here, with the property accessors passed on uncalled because
    // they need this type as their owner.
    static const Type& Class() {
        static const Type& type = []() -> const Type& {
            TypeBuilder builder(u"Ns.Dialog");
            builder.Base(Window::ClassType());
            PublishProperty(builder, u"CaptionProperty", &Caption);
            PublishProperty(builder, u"CountProperty", &Count);
            PublishProperty(builder, u"EchoProperty", &Echo);
            builder.StaticField(u"Echoed", Types::String(), &Echoed());
            builder.Constructor({}, [](const Arguments&) { return Ref<Object>(New<Dialog>()); });
            return builder.Build();
        }();
        return type;
    }
    static Ref<DependencyProperty> Caption() {
        static const auto property =
            DependencyProperty::Register(u"Caption", Types::String(), Class());
        return property;
    }
    static Ref<DependencyProperty> Count() {
        static const auto property =
            DependencyProperty::Register(u"Count", Types::Int32(), Class());
        return property;
    }
    // First needed by the dialog's constructor, which binds this property.
    static Ref<DependencyProperty> Echo() {
        static const auto property =
            DependencyProperty::Register(u"Echo", Types::String(), Class());
        return property;
    }
    // The base is initialized with Class() before the body runs, so the type is finished by the
    // time Echo() registers its property.
    Dialog() : Window(Class()) {
        Platform::Wpf::Binding binding(u"Value");
        binding.Mode = Platform::Wpf::BindingMode::TwoWay;
        // With an explicit trigger a change of "Echo" does not reach the source by itself; it
        // waits until the binding is told to update its source. That lets a test choose when the
        // source receives the text, or throws.
        binding.Trigger = Platform::Wpf::UpdateSourceTrigger::Explicit;
        // Each dialog binds to a new source object, yet all of them write to the one shared text.
        binding.Source = New<EchoObject>();
        Platform::Wpf::BindingOperations::SetBinding(*this, *Echo(), binding);
    }
};

// Its constructor succeeds and returns a bare Object, so what sets this type apart is that the
// result is no element, not that making it fails.
const Type& NotElement() {
    static const Type& type = TypeBuilder(u"Ns.NotElement")
                                  .Constructor({}, [](const Arguments&) { return New<Object>(); })
                                  .Build();
    return type;
}

// The type itself builds and can be found like the others; the exception comes only when an
// instance is made.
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
    // Each type is listed under the name its builder was given. Ns.IThing and Ns.EchoSource are
    // not listed: they are used only as a field's type and as a binding's source.
    builder.Name(u"Controls")
        .AddType(u"Ns.Panel", [](Assembly&) -> const Type& { return Panel::Class(); })
        .AddType(u"Ns.Shadow", [](Assembly&) -> const Type& { return Shadow(); })
        .AddType(u"Ns.Sized", [](Assembly&) -> const Type& { return Sized::Class(); })
        .AddType(u"Ns.Dialog", [](Assembly&) -> const Type& { return Dialog::Class(); })
        .AddType(u"Ns.Plain", [](Assembly&) -> const Type& { return Plain(); })
        .AddType(u"Ns.NotElement", [](Assembly&) -> const Type& { return NotElement(); })
        .AddType(u"Ns.Throwing", [](Assembly&) -> const Type& { return Throwing(); });
    return S_OK;
}
