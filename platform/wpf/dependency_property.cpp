/*
 * Creates dependency properties and answers which default they give and which values they accept.
 * Both registration functions lead to Make, which fills in a missing default, validates it and
 * then claims the owner and name pair in a process-wide list. That list has its own lock, separate
 * from the per-property lock_ that guards the default overrides.
 */
#include "platform/wpf/dependency_property.h"

#include "platform/clr/exception.h"

namespace Platform::Wpf {

namespace {

// `lock` guards `names`. An entry holds the owner's address and the name, not the property, and is
// never removed.
struct Registered {
    std::mutex lock;
    std::vector<std::pair<const Clr::Type*, std::u16string>> names;
};

// Allocated once and never deleted, so the list is still usable while other statics are being
// destroyed.
Registered& TheRegistered() {
    static Registered* registered = new Registered;
    return *registered;
}

}  // namespace

const Clr::Type& DependencyProperty::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.DependencyProperty").Build();
    return type;
}

// Keeps the addresses of both types, so they must outlive the property.
DependencyProperty::DependencyProperty(std::u16string name, const Clr::Type& propertyType,
                                       const Clr::Type& ownerType, PropertyMetadata metadata,
                                       ValidateValueCallback validate, bool attached)
    : Object(ClassType()),
      name_(std::move(name)),
      propertyType_(&propertyType),
      ownerType_(&ownerType),
      metadata_(std::move(metadata)),
      validate_(std::move(validate)),
      attached_(attached) {}

Clr::Ref<DependencyProperty> DependencyProperty::Make(
    std::u16string name, const Clr::Type& propertyType, const Clr::Type& ownerType,
    PropertyMetadata metadata, ValidateValueCallback validate, bool attached) {
    // Filled in before the check below, so the type's own default must pass the validator too.
    if (metadata.DefaultValue.IsNull()) metadata.DefaultValue = propertyType.DefaultValue();
    // The name is copied, not moved, because the error messages and the list still need it.
    Clr::Ref<DependencyProperty> property(new DependencyProperty(
        name, propertyType, ownerType, std::move(metadata), std::move(validate), attached));
    // Checked before the list is touched, so a refused default leaves the name free to register,
    // and the callback runs without the lock held.
    if (!property->IsValidValue(property->metadata_.DefaultValue))
        throw Clr::ArgumentException(u"Default value for the '" + name +
                                     u"' property is not valid.");
    Registered& registered = TheRegistered();
    // Held over both search and insertion, so two threads cannot both claim the same pair.
    std::lock_guard guard(registered.lock);
    // Owners are compared by address; different owners may use the same name.
    for (const auto& [owner, known] : registered.names)
        if (owner == &ownerType && known == name)
            throw Clr::ArgumentException(u"'" + name + u"' property was already registered by '" +
                                         ownerType.Name() + u"'.");
    registered.names.emplace_back(&ownerType, name);
    return property;
}

Clr::Ref<DependencyProperty> DependencyProperty::Register(std::u16string name,
                                                          const Clr::Type& propertyType,
                                                          const Clr::Type& ownerType,
                                                          PropertyMetadata metadata,
                                                          ValidateValueCallback validate) {
    return Make(std::move(name), propertyType, ownerType, std::move(metadata), std::move(validate),
                false);
}

// Shares the name list with Register, so an attached and a plain property of one owner cannot have
// the same name.
Clr::Ref<DependencyProperty> DependencyProperty::RegisterAttached(std::u16string name,
                                                                  const Clr::Type& propertyType,
                                                                  const Clr::Type& ownerType,
                                                                  PropertyMetadata metadata,
                                                                  ValidateValueCallback validate) {
    return Make(std::move(name), propertyType, ownerType, std::move(metadata), std::move(validate),
                true);
}

Clr::Value DependencyProperty::DefaultValueFor(const Clr::Type& type) const {
    std::lock_guard guard(lock_);
    // Walks from the type towards its root, so an override on a subclass is found before one on
    // its base.
    for (const Clr::Type* t = &type; t; t = t->BaseType())
        for (const auto& [overridden, value] : defaults_)
            if (overridden == t) return value;
    return metadata_.DefaultValue;
}

// Leaves metadata_ as registered, so DefaultMetadata() does not show overrides.
void DependencyProperty::OverrideDefaultValue(const Clr::Type& type, Clr::Value defaultValue) {
    std::lock_guard guard(lock_);
    defaults_.emplace_back(&type, std::move(defaultValue));
}

bool DependencyProperty::IsValidValue(const Clr::Value& value) const {
    // The type comes first because validators read the value as that type without checking. With
    // no validator, the type alone decides.
    if (!propertyType_->IsInstanceOfType(value)) return false;
    return !validate_ || validate_(value);
}

}  // namespace Platform::Wpf
