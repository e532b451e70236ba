/*
 * Gives controls their runtime types, their focus defaults and a size taken from their first
 * visual child. Setting content ends in OnPropertyChanged, which swaps the visual child that
 * MeasureOverride later measures. Each type is built on first use, after its base type.
 */
#include "platform/wpf/control.h"

namespace Platform::Wpf {

const Clr::Type& Control::ClassType() {
    static const Clr::Type& type = []() -> const Clr::Type& {
        const Clr::Type& built = Clr::TypeBuilder(u"System.Windows.Controls.Control")
                                     .Base(FrameworkElement::ClassType())
                                     .Build();
        // Done inside the initializer, so the default is in place before anyone can get the type,
        // and is overridden once.
        UIElement::FocusableProperty()->OverrideDefaultValue(built, true);
        return built;
    }();
    return type;
}

Size Control::MeasureOverride(Size available) {
    if (VisualChildrenCount() == 0) return {};
    auto* child = dynamic_cast<UIElement*>(GetVisualChild(0));
    if (!child) return {};
    // Measure must come first, because DesiredSize is its result.
    child->Measure(available);
    return child->DesiredSize();
}

const Clr::Type& ContentControl::ClassType() {
    static const Clr::Type& type = []() -> const Clr::Type& {
        Clr::TypeBuilder builder(u"System.Windows.Controls.ContentControl");
        builder.Base(Control::ClassType());
        // Passes the function rather than calling it: ContentProperty needs ClassType, which is
        // still being initialized here.
        PublishProperty(builder, u"ContentProperty", &ContentProperty);
        return builder.Build();
    }();
    return type;
}

Clr::Ref<DependencyProperty> ContentControl::ContentProperty() {
    static const auto property =
        DependencyProperty::Register(u"Content", Clr::Types::Object(), ClassType());
    return property;
}

void ContentControl::OnPropertyChanged(const DependencyProperty& property,
                                       const Clr::Value& oldValue, const Clr::Value& newValue) {
    Control::OnPropertyChanged(property, oldValue, newValue);
    if (&property != ContentProperty().get()) return;
    // The cast gives null for content that is not an element, such as a string, so that content
    // adds no visual child.
    if (auto old = Clr::RefCast<UIElement>(oldValue.ToObject())) RemoveVisualChild(*old);
    if (auto element = Clr::RefCast<UIElement>(newValue.ToObject())) AddVisualChild(element);
}

const Clr::Type& UserControl::ClassType() {
    static const Clr::Type& type = []() -> const Clr::Type& {
        const Clr::Type& built = Clr::TypeBuilder(u"System.Windows.Controls.UserControl")
                                     .Base(ContentControl::ClassType())
                                     .Build();
        // Needed because the base type Control turned focus on.
        UIElement::FocusableProperty()->OverrideDefaultValue(built, false);
        UIElement::IsTabStopProperty()->OverrideDefaultValue(built, false);
        return built;
    }();
    return type;
}

}  // namespace Platform::Wpf
