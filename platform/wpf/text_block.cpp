/*
 * Registers the text brush property with TextBlock as its owner and reads it back as a Brush
 * reference.
 */
#include "platform/wpf/text_block.h"

namespace Platform::Wpf {

const Clr::Type& TextBlock::ClassType() {
    static const Clr::Type& type = []() -> const Clr::Type& {
        Clr::TypeBuilder builder(u"System.Windows.Controls.TextBlock");
        builder.Base(FrameworkElement::ClassType());
        // Only the accessor's address is given, as running it would need this type before its
        // initialisation has ended.
        PublishProperty(builder, u"ForegroundProperty", &ForegroundProperty);
        return builder.Build();
    }();
    return type;
}

Clr::Ref<DependencyProperty> TextBlock::ForegroundProperty() {
    static const auto property =
        DependencyProperty::Register(u"Foreground", Brush::ClassType(), ClassType());
    return property;
}

Clr::Ref<Brush> TextBlock::Foreground() const {
    return Clr::RefCast<Brush>(GetValue(*ForegroundProperty()).ToObject());
}

}  // namespace Platform::Wpf
