/*
 * Defines an attached property that stores the formatting mode as a 32-bit integer, with static
 * accessors that convert to and from the enum. The value lives on the element passed in, not in
 * any TextOptions object.
 */
#include "platform/wpf/text_options.h"

namespace Platform::Wpf {

const Clr::Type& TextOptions::ClassType() {
    static const Clr::Type& type = []() -> const Clr::Type& {
        Clr::TypeBuilder builder(u"System.Windows.Media.TextOptions");
        PublishProperty(builder, u"TextFormattingModeProperty", &TextFormattingModeProperty);
        return builder.Build();
    }();
    return type;
}

Clr::Ref<DependencyProperty> TextOptions::TextFormattingModeProperty() {
    // The validator accepts just the two enum values, 0 and 1.
    static const auto property = DependencyProperty::RegisterAttached(
        u"TextFormattingMode", Clr::Types::Int32(), ClassType(), {}, [](const Clr::Value& v) {
            const int32_t mode = v.Get<int32_t>();
            return mode == 0 || mode == 1;
        });
    return property;
}

TextFormattingMode TextOptions::GetTextFormattingMode(const DependencyObject& element) {
    return static_cast<TextFormattingMode>(
        element.GetValue(*TextFormattingModeProperty()).Get<int32_t>());
}

void TextOptions::SetTextFormattingMode(DependencyObject& element, TextFormattingMode mode) {
    // The cast matches the property's Int32 type; a mode forced to 2 would fail the validator.
    element.SetValue(*TextFormattingModeProperty(), static_cast<int32_t>(mode));
}

}  // namespace Platform::Wpf
