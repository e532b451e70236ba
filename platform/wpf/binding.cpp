/*
 * Moves values between a dependency property of a target and a property of a source object.
 * SetBinding puts an expression in the target's entry for the property and has it read the source
 * at once. Later writes to the source start in DependencyObject::Store or in a direct UpdateSource
 * call. The raw pointer target_ ties both sides: it is nulled when the binding is replaced or
 * cleared or the target is destroyed, and an expression still held by a caller then moves nothing.
 */
#include "platform/wpf/binding.h"

#include "platform/clr/exception.h"

namespace Platform::Wpf {

const Clr::Type& Binding::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Data.Binding").Build();
    return type;
}

const Clr::Type& BindingExpression::ClassType() {
    static const Clr::Type& type =
        Clr::TypeBuilder(u"System.Windows.Data.BindingExpression").Build();
    return type;
}

BindingExpression::BindingExpression(DependencyObject& target, const DependencyProperty& property,
                                     const Binding& binding)
    : Object(ClassType()),
      target_(&target),
      thread_(target.OwnerThread()),
      property_(&property),
      mode_(binding.Mode),
      trigger_(binding.Trigger),
      source_(binding.Source),
      sourceProperty_(nullptr) {
    // Resolved once here, so Store can compare the trigger directly: Default on a property whose
    // metadata says LostFocus becomes LostFocus and is not pushed on a change.
    if (trigger_ == UpdateSourceTrigger::Default)
        trigger_ = property.DefaultMetadata().DefaultUpdateSourceTrigger;
    // Without a source sourceProperty_ stays null, which both transfer methods test before they
    // use source_.
    if (source_)
        sourceProperty_ = source_->GetType().GetProperty(
            binding.Path, Clr::BindingFlags::Public | Clr::BindingFlags::Instance);
}

void BindingExpression::VerifyAccess() const {
    if (GetCurrentThreadId() != thread_)
        throw Clr::InvalidOperationException(
            u"The calling thread cannot access this object because a different thread owns it.");
}

void BindingExpression::UpdateTarget() {
    VerifyAccess();
    if (!target_ || mode_ == BindingMode::OneWayToSource) return;
    // Storing the fallback replaces an earlier local value, so a failed read does not leave the
    // old value showing.
    Clr::Value value = property_->DefaultValueFor(target_->GetType());
    if (sourceProperty_ && sourceProperty_->CanRead()) {
        Clr::Value read = sourceProperty_->GetValue(source_.get());
        if (property_->IsValidValue(read)) value = std::move(read);
    }
    // Keeps this expression alive through callbacks that might clear the binding.
    Clr::Ref<BindingExpression> self(this);
    target_->Store(*property_, value, true);
}

void BindingExpression::UpdateSource() {
    VerifyAccess();
    if (!target_ || !WritesSource() || !sourceProperty_ || !sourceProperty_->CanWrite()) return;
    const Clr::Value value = target_->GetValue(*property_);
    // A value of the wrong type is skipped without an exception, and the source keeps what it had.
    if (!sourceProperty_->PropertyType().IsInstanceOfType(value)) return;
    sourceProperty_->SetValue(source_.get(), value);
}

Clr::Ref<BindingExpression> BindingOperations::SetBinding(DependencyObject& target,
                                                          const DependencyProperty& property,
                                                          const Binding& binding) {
    target.VerifyAccess();
    Clr::Ref<BindingExpression> expression(new BindingExpression(target, property, binding));
    // This reference points into the target's vector, so it must be used before UpdateTarget,
    // whose callbacks may add entries and move them.
    DependencyObject::Entry& entry = target.FindOrAdd(property);
    if (entry.binding) entry.binding->target_ = nullptr;
    entry.binding = expression;
    // For OneWayToSource this returns early, so setting such a binding moves no value in either
    // direction.
    expression->UpdateTarget();
    return expression;
}

Clr::Ref<BindingExpression> BindingOperations::GetBindingExpression(
    const DependencyObject& target, const DependencyProperty& property) {
    target.VerifyAccess();
    const DependencyObject::Entry* entry = target.Find(property);
    return entry ? entry->binding : nullptr;
}

void BindingOperations::ClearBinding(DependencyObject& target, const DependencyProperty& property) {
    target.ClearValue(property);
}

}  // namespace Platform::Wpf
