/*
 * Registers the properties of shapes and reads their brushes back as typed references. Each
 * property is created on the first call of its accessor and shared by all shapes afterwards.
 * Registration names the class type as owner, so the type and its properties refer to each other.
 */
#include "platform/wpf/shape.h"

namespace Platform::Wpf {

const Clr::Type& Shape::ClassType() {
    static const Clr::Type& type = []() -> const Clr::Type& {
        Clr::TypeBuilder builder(u"System.Windows.Shapes.Shape");
        builder.Base(FrameworkElement::ClassType());
        // The accessor's address is passed, not its result: calling it here would re-enter
        // ClassType while its static is still being initialised, which is undefined behaviour.
        PublishProperty(builder, u"FillProperty", &FillProperty);
        PublishProperty(builder, u"StrokeProperty", &StrokeProperty);
        PublishProperty(builder, u"StrokeThicknessProperty", &StrokeThicknessProperty);
        return builder.Build();
    }();
    return type;
}

Clr::Ref<DependencyProperty> Shape::FillProperty() {
    static const auto property =
        DependencyProperty::Register(u"Fill", Brush::ClassType(), ClassType());
    return property;
}

Clr::Ref<DependencyProperty> Shape::StrokeProperty() {
    static const auto property =
        DependencyProperty::Register(u"Stroke", Brush::ClassType(), ClassType());
    return property;
}

Clr::Ref<DependencyProperty> Shape::StrokeThicknessProperty() {
    static const auto property = [] {
        PropertyMetadata metadata;
        // The default is written as a double to match the registered type.
        metadata.DefaultValue = 1.0;
        return DependencyProperty::Register(u"StrokeThickness", Clr::Types::Double(), ClassType(),
                                            std::move(metadata));
    }();
    return property;
}

Clr::Ref<Brush> Shape::Fill() const {
    return Clr::RefCast<Brush>(GetValue(*FillProperty()).ToObject());
}

Clr::Ref<Brush> Shape::Stroke() const {
    return Clr::RefCast<Brush>(GetValue(*StrokeProperty()).ToObject());
}

}  // namespace Platform::Wpf
