// Elements that the UI model's tests play with: a text box, a control of a fixed size and a
// panel of three text boxes.
#pragma once

#include <string>

#include "platform/wpf/control.h"
#include "platform/wpf/grid.h"
#include "platform/wpf/hwnd_source.h"

namespace Platform::Wpf::Testing {

// Text (updated on LostFocus by default) collects what is typed into it; Caption updates its
// bindings on every change.
class TextBox : public Control {
public:
    static const Clr::Type& ClassType() {
        static const Clr::Type& type = []() -> const Clr::Type& {
            Clr::TypeBuilder builder(u"Fixture.TextBox");
            builder.Base(Control::ClassType());
            PublishProperty(builder, u"TextProperty", &TextProperty);
            PublishProperty(builder, u"CaptionProperty", &CaptionProperty);
            return builder.Build();
        }();
        return type;
    }
    static Clr::Ref<DependencyProperty> TextProperty() {
        static const auto property =
            DependencyProperty::Register(u"Text", Clr::Types::String(), ClassType(),
                                         {Clr::Value(u""), UpdateSourceTrigger::LostFocus, {}});
        return property;
    }
    static Clr::Ref<DependencyProperty> CaptionProperty() {
        static const auto property = DependencyProperty::Register(
            u"Caption", Clr::Types::String(), ClassType(),
            {Clr::Value(u""), UpdateSourceTrigger::PropertyChanged, {}});
        return property;
    }

    explicit TextBox(std::u16string name = u"") : Control(ClassType()), Name(std::move(name)) {}
    std::u16string Text() const {
        const Clr::Value v = GetValue(*TextProperty());
        return v.IsNull() ? std::u16string() : v.Get<std::u16string>();
    }
    void SetText(std::u16string text) { SetValue(*TextProperty(), std::move(text)); }

    std::u16string Name;

protected:
    void OnTextInput(TextCompositionEventArgs& args) override {
        SetText(Text() + args.Text);
        args.Handled = true;
    }
};

// Measures to the size it was given, whatever it is offered.
class FixedSize : public Control {
public:
    static const Clr::Type& ClassType() {
        static const Clr::Type& type =
            Clr::TypeBuilder(u"Fixture.FixedSize").Base(Control::ClassType()).Build();
        return type;
    }
    FixedSize(double width, double height) : Control(ClassType()), size_{width, height} {}

protected:
    Size MeasureOverride(Size) override { return size_; }

private:
    Size size_;
};

// A grid holding the text boxes "a", "b" and "c", in that order.
class ThreeStops : public Grid {
public:
    static const Clr::Type& ClassType() {
        static const Clr::Type& type =
            Clr::TypeBuilder(u"Fixture.ThreeStops").Base(Grid::ClassType()).Build();
        return type;
    }
    ThreeStops() : Grid(ClassType()) {
        for (const char16_t* name : {u"a", u"b", u"c"}) {
            auto box = Clr::New<TextBox>(name);
            boxes[boxCount++] = box.get();
            Children().Add(box);
        }
    }
    TextBox* boxes[3] = {};

private:
    int boxCount = 0;
};

// A visible top-level source showing `root`.
inline Clr::Ref<HwndSource> Show(Clr::Ref<Visual> root) {
    HwndSourceParameters parameters;
    parameters.WindowName = L"source";
    parameters.Width = 300;
    parameters.Height = 200;
    auto source = Clr::New<HwndSource>(parameters);
    source->SetRootVisual(std::move(root));
    return source;
}

}  // namespace Platform::Wpf::Testing
