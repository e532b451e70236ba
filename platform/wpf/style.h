// Styles: a target type and the property values that elements of that type take from it.
#pragma once

#include <vector>

#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/clr/value.h"
#include "platform/export.h"
#include "platform/wpf/dependency_property.h"

namespace Platform::Wpf {

class WEXO_EXPORT Setter : public Clr::Object {
public:
    // "System.Windows.Setter".
    static const Clr::Type& ClassType();
    // ArgumentNullException for a null property; ArgumentException for a value the property
    // cannot take.
    Setter(Clr::Ref<DependencyProperty> property, Clr::Value value);

    const DependencyProperty& Property() const noexcept { return *property_; }
    const Clr::Value& Value() const noexcept { return value_; }

private:
    Clr::Ref<DependencyProperty> property_;
    Clr::Value value_;
};

class WEXO_EXPORT Style : public Clr::Object {
public:
    // "System.Windows.Style".
    static const Clr::Type& ClassType();
    explicit Style(const Clr::Type& targetType) : Object(ClassType()), targetType_(&targetType) {}

    const Clr::Type& TargetType() const noexcept { return *targetType_; }
    // In the order added.
    const std::vector<Clr::Ref<Setter>>& Setters() const noexcept { return setters_; }
    // ArgumentException for a null setter or a property that elements of the target type do
    // not have.
    void AddSetter(Clr::Ref<Setter> setter);

private:
    const Clr::Type* targetType_;
    std::vector<Clr::Ref<Setter>> setters_;
};

}  // namespace Platform::Wpf
