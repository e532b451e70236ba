/*
 * Checks setters in two stages, so that a style holds only pairs that fit. The Setter constructor
 * tests the value against its property, without knowing any style; AddSetter then tests the
 * property against the style's target type.
 */
#include "platform/wpf/style.h"

#include "platform/clr/exception.h"

namespace Platform::Wpf {

const Clr::Type& Setter::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Setter").Build();
    return type;
}

Setter::Setter(Clr::Ref<DependencyProperty> property, Clr::Value value)
    : Object(ClassType()), property_(std::move(property)), value_(std::move(value)) {
    // The null check comes first because the next one dereferences the property.
    if (!property_) throw Clr::ArgumentNullException(u"Property");
    if (!property_->IsValidValue(value_))
        throw Clr::ArgumentException(u"The value is not valid for property '" + property_->Name() +
                                     u"'.");
}

const Clr::Type& Style::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Style").Build();
    return type;
}

void Style::AddSetter(Clr::Ref<Setter> setter) {
    if (!setter) throw Clr::ArgumentException(u"A style cannot hold a null setter.");
    const DependencyProperty& property = setter->Property();
    // An attached property may go on any target; otherwise the target must be the owner or derive
    // from it, as Shape::FillProperty does for a Shape style.
    if (!property.IsAttached() && !property.OwnerType().IsAssignableFrom(*targetType_))
        throw Clr::ArgumentException(u"'" + targetType_->FullName() + u"' has no property '" +
                                     property.Name() + u"'.");
    setters_.push_back(std::move(setter));
}

}  // namespace Platform::Wpf
