// Dependency properties: a registered name, value type and owner type, metadata (default value,
// default source-update trigger of bindings, changed callback) and a validate callback. Classes
// publish them as public static fields "<Name>Property" of this type.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"

namespace Platform::Wpf {

class DependencyObject;
class DependencyProperty;

enum class UpdateSourceTrigger { Default = 0, PropertyChanged = 1, LostFocus = 2, Explicit = 3 };

using PropertyChangedCallback =
    std::function<void(DependencyObject& object, const DependencyProperty& property,
                       const Clr::Value& oldValue, const Clr::Value& newValue)>;
using ValidateValueCallback = std::function<bool(const Clr::Value& value)>;

struct PropertyMetadata {
    // Null stands for the value type's zero.
    Clr::Value DefaultValue;
    // What a binding's Default trigger means for this property.
    UpdateSourceTrigger DefaultUpdateSourceTrigger = UpdateSourceTrigger::PropertyChanged;
    PropertyChangedCallback PropertyChanged;
};

class WEXO_EXPORT DependencyProperty : public Clr::Object {
public:
    // "System.Windows.DependencyProperty".
    static const Clr::Type& ClassType();

    // Argument when the owner already has a property of that name, or when the default value
    // does not fit the type or fails validation.
    static Clr::Ref<DependencyProperty> Register(std::u16string name, const Clr::Type& propertyType,
                                                 const Clr::Type& ownerType,
                                                 PropertyMetadata metadata = {},
                                                 ValidateValueCallback validate = nullptr);
    // A property that any object may carry.
    static Clr::Ref<DependencyProperty> RegisterAttached(std::u16string name,
                                                         const Clr::Type& propertyType,
                                                         const Clr::Type& ownerType,
                                                         PropertyMetadata metadata = {},
                                                         ValidateValueCallback validate = nullptr);

    const std::u16string& Name() const noexcept { return name_; }
    const Clr::Type& PropertyType() const noexcept { return *propertyType_; }
    const Clr::Type& OwnerType() const noexcept { return *ownerType_; }
    bool IsAttached() const noexcept { return attached_; }
    const PropertyMetadata& DefaultMetadata() const noexcept { return metadata_; }
    // The default value for objects of `type`: that of the nearest type that overrode it.
    Clr::Value DefaultValueFor(const Clr::Type& type) const;
    // Objects of `type` and of its subclasses start from another default value.
    void OverrideDefaultValue(const Clr::Type& type, Clr::Value defaultValue);
    // The value fits the property's type and passes validation.
    bool IsValidValue(const Clr::Value& value) const;

private:
    DependencyProperty(std::u16string name, const Clr::Type& propertyType,
                       const Clr::Type& ownerType, PropertyMetadata metadata,
                       ValidateValueCallback validate, bool attached);
    static Clr::Ref<DependencyProperty> Make(std::u16string name, const Clr::Type& propertyType,
                                             const Clr::Type& ownerType, PropertyMetadata metadata,
                                             ValidateValueCallback validate, bool attached);

    std::u16string name_;
    const Clr::Type* propertyType_;
    const Clr::Type* ownerType_;
    PropertyMetadata metadata_;
    ValidateValueCallback validate_;
    bool attached_;
    mutable std::mutex lock_;
    std::vector<std::pair<const Clr::Type*, Clr::Value>> defaults_;
};

// Publishes a property as its public static field "<Name>Property" on a type being built.
inline Clr::TypeBuilder& PublishProperty(Clr::TypeBuilder& builder, std::u16string fieldName,
                                         Clr::Ref<DependencyProperty> (*property)()) {
    return builder.StaticField(
        std::move(fieldName), DependencyProperty::ClassType(),
        [property](Clr::Object*) { return Clr::Value(property()); }, nullptr);
}

}  // namespace Platform::Wpf
