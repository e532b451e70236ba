// "HostsimControls": Sim.Form, a user control holding two text boxes (the first shows "Name",
// the second "Count"), the Boolean property "Active" and the delegate field "Close"; and
// Sim.Ask, a dialog window with the String property "Name".
#include "platform/wpf/control.h"
#include "platform/wpf/dependency_property.h"
#include "platform/wpf/grid.h"
#include "platform/wpf/window.h"
#include "tests/assemblies/assembly_entry.h"

using namespace Platform::Clr;
using Platform::Wpf::DependencyProperty;
using Platform::Wpf::PublishProperty;

namespace {

// Collects what is typed into it; its Text writes back on every change.
class Box final : public Platform::Wpf::Control {
public:
    // The static local builds the type once, on the first call; later calls return the same
    // reference.
    static const Type& Class() {
        static const Type& type = TypeBuilder(u"Sim.Box").Base(Control::ClassType()).Build();
        return type;
    }
    Box() : Control(Class()) {}

protected:
    // Passes on the whole text collected so far and not just the new part, so typing "4" and "2"
    // reports "4" and then "42". Handled is set so that handlers further along the route leave the
    // input alone. A box without a callback merely collects.
    void OnTextInput(Platform::Wpf::TextCompositionEventArgs& args) override {
        typed += args.Text;
        args.Handled = true;
        if (onTyped) onTyped(typed);
    }

public:
    std::u16string typed;
    std::function<void(const std::u16string&)> onTyped;
};

class Form final : public Platform::Wpf::UserControl {
public:
    static const Type& Class() {
        static const Type& type = []() -> const Type& {
            TypeBuilder builder(u"Sim.Form");
            builder.Base(UserControl::ClassType());
            // The property functions are passed by address and not called here. Each of them calls
            // Class() when it registers, and calling one now would re-enter this static while it
            // is still being initialised.
            PublishProperty(builder, u"NameProperty", &NameProp);
            PublishProperty(builder, u"CountProperty", &CountProp);
            PublishProperty(builder, u"ActiveProperty", &ActiveProp);
            // Ties the reflected name "Close" to the C++ member, so a delegate stored through the
            // field lands in close.
            builder.Field<Form>(u"Close", Types::Action(), &Form::close);
            builder.Constructor({}, [](const Arguments&) { return Ref<Object>(New<Form>()); });
            return builder.Build();
        }();
        return type;
    }
    static Ref<DependencyProperty> NameProp() {
        // Starts as an empty string. PropertyChanged sends each new value to the source at once,
        // so every typed character reaches it without waiting for the focus to leave.
        static const auto p = DependencyProperty::Register(
            u"Name", Types::String(), Class(),
            {Value(u""), Platform::Wpf::UpdateSourceTrigger::PropertyChanged, {}});
        return p;
    }
    static Ref<DependencyProperty> CountProp() {
        static const auto p = DependencyProperty::Register(u"Count", Types::Int32(), Class());
        return p;
    }
    static Ref<DependencyProperty> ActiveProp() {
        static const auto p = DependencyProperty::Register(u"Active", Types::Boolean(), Class());
        return p;
    }

    Form() : UserControl(Class()) {
        SetWidth(240);
        SetHeight(60);
        // The middle pair, 240 and 60, repeats the width and height set above; keep them in step.
        SetTag(Value(u"100,30,240,60,480,120"));
        auto grid = New<Platform::Wpf::Grid>();
        auto name = New<Box>();
        auto count = New<Box>();
        // The callback holds a bare this, so the box must not call it once the form is gone.
        name->onTyped = [this](const std::u16string& text) { SetValue(*NameProp(), Value(text)); };
        count->onTyped = [this](const std::u16string& text) {
            SetValue(*CountProp(),
                     Value(static_cast<int32_t>(std::stoi(std::string(text.begin(), text.end())))));
        };
        // Name is added before count, which makes it the first of the grid's children.
        grid->Children().Add(name);
        grid->Children().Add(count);
        SetContent(Value(grid));
    }

    // Empty until a delegate is stored through the "Close" field.
    Value close;
};

class Ask final : public Platform::Wpf::Window {
public:
    static const Type& Class() {
        static const Type& type = []() -> const Type& {
            TypeBuilder builder(u"Sim.Ask");
            builder.Base(Window::ClassType());
            PublishProperty(builder, u"NameProperty", &NameProp);
            builder.Constructor({}, [](const Arguments&) { return Ref<Object>(New<Ask>()); });
            return builder.Build();
        }();
        return type;
    }
    static Ref<DependencyProperty> NameProp() {
        static const auto p = DependencyProperty::Register(u"Name", Types::String(), Class());
        return p;
    }
    Ask() : Window(Class()) {}
};

}  // namespace

// The types are handed over as callbacks, so registering them does not itself call Class(). The
// names repeat those given to TypeBuilder and have to stay equal to them.
WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(u"HostsimControls")
        .AddType(u"Sim.Form", [](Assembly&) -> const Type& { return Form::Class(); })
        .AddType(u"Sim.Ask", [](Assembly&) -> const Type& { return Ask::Class(); });
    return S_OK;
}
