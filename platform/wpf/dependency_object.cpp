/*
 * Keeps the property values of an object in a short list of entries, one for each property that
 * was set or bound. Reads take the local value or the default and then coerce it. Writes from
 * SetValue and from a binding meet in Store, which compares the value before and after, notifies,
 * and then may send it on to the source. Entries are not removed when cleared, but adding one may
 * move the others, so pointers to them must not be kept across callbacks.
 */
#include "platform/wpf/dependency_object.h"

#include "platform/clr/exception.h"
#include "platform/wpf/binding.h"

namespace Platform::Wpf {

const Clr::Type& DependencyObject::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.DependencyObject").Build();
    return type;
}

DependencyObject::DependencyObject(const Clr::Type& type)
    : Object(type), thread_(GetCurrentThreadId()), dispatcher_(Dispatcher::CurrentDispatcher()) {}

DependencyObject::~DependencyObject() {
    // Callers may hold expressions longer than the object lives, so their raw pointers to it are
    // cut here.
    for (Entry& entry : values_)
        if (entry.binding) entry.binding->target_ = nullptr;
}

bool DependencyObject::CheckAccess() const noexcept { return GetCurrentThreadId() == thread_; }

void DependencyObject::VerifyAccess() const {
    if (!CheckAccess())
        throw Clr::InvalidOperationException(
            u"The calling thread cannot access this object because a different thread owns it.");
}

DependencyObject::Entry* DependencyObject::Find(const DependencyProperty& property) const {
    // Properties are matched by address, not by name.
    for (Entry& entry : values_)
        if (entry.property == &property) return &entry;
    return nullptr;
}

DependencyObject::Entry& DependencyObject::FindOrAdd(const DependencyProperty& property) {
    if (Entry* entry = Find(property)) return *entry;
    return values_.emplace_back(Entry{&property, std::nullopt, nullptr});
}

Clr::Value DependencyObject::GetValue(const DependencyProperty& property) const {
    VerifyAccess();
    const Entry* entry = Find(property);
    Clr::Value value = entry && entry->local ? *entry->local : property.DefaultValueFor(GetType());
    // Coercion covers the default too and does not alter the stored local value.
    return CoerceValue(property, std::move(value));
}

void DependencyObject::SetValue(const DependencyProperty& property, const Clr::Value& value) {
    VerifyAccess();
    if (!property.IsValidValue(value))
        throw Clr::ArgumentException(u"The value is not valid for property '" + property.Name() +
                                     u"'.");
    Store(property, value, false);
}

void DependencyObject::Store(const DependencyProperty& property, const Clr::Value& value,
                             bool fromBinding) {
    // Both values are read through GetValue, so what counts is the coerced result: if coercion
    // turns a new local value into the old result, there is no callback and no write to the
    // source.
    const Clr::Value oldValue = GetValue(property);
    FindOrAdd(property).local = value;
    const Clr::Value newValue = GetValue(property);
    if (oldValue == newValue) return;
    NotifyIfChanged(property, oldValue);
    // Looked up again: the callbacks may have set other properties.
    Entry* entry = Find(property);
    if (fromBinding || !entry || !entry->binding) return;
    // A reference of its own keeps the expression alive if the source's setter clears the binding.
    // UpdateSource reads the property again, so it sends what the callbacks left there.
    Clr::Ref<BindingExpression> binding = entry->binding;
    if (binding->WritesSource() &&
        binding->EffectiveTrigger() == UpdateSourceTrigger::PropertyChanged)
        binding->UpdateSource();
}

void DependencyObject::NotifyIfChanged(const DependencyProperty& property,
                                       const Clr::Value& oldValue) {
    const Clr::Value newValue = GetValue(property);
    if (oldValue == newValue) return;
    // The metadata callback runs before the virtual method, and both get the values read above
    // even if the callback sets the property again.
    if (property.DefaultMetadata().PropertyChanged)
        property.DefaultMetadata().PropertyChanged(*this, property, oldValue, newValue);
    OnPropertyChanged(property, oldValue, newValue);
}

void DependencyObject::ClearValue(const DependencyProperty& property) {
    VerifyAccess();
    Entry* entry = Find(property);
    if (!entry) return;
    // Must be read before the reset, or there would be no old value to compare with.
    const Clr::Value oldValue = GetValue(property);
    entry->local.reset();
    // The binding is detached before the notification, so callbacks that look for it find none.
    if (Clr::Ref<BindingExpression> binding = std::exchange(entry->binding, nullptr))
        binding->target_ = nullptr;
    NotifyIfChanged(property, oldValue);
}

bool DependencyObject::HasLocalValue(const DependencyProperty& property) const {
    VerifyAccess();
    const Entry* entry = Find(property);
    // Also true for a value that came from a binding, since Store puts it in the same place.
    return entry && entry->local;
}

std::vector<Clr::Ref<BindingExpression>> DependencyObject::BindingExpressions() const {
    VerifyAccess();
    // Returns a copy, so the caller can clear bindings while going through it.
    std::vector<Clr::Ref<BindingExpression>> out;
    for (const Entry& entry : values_)
        if (entry.binding) out.push_back(entry.binding);
    return out;
}

Clr::Value DependencyObject::CoerceValue(const DependencyProperty&, Clr::Value value) const {
    return value;
}

void DependencyObject::OnPropertyChanged(const DependencyProperty&, const Clr::Value&,
                                         const Clr::Value&) {}

}  // namespace Platform::Wpf
