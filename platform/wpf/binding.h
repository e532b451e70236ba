// Bindings of a dependency property to a property of a source object: the binding's settings,
// the live expression that moves values, and the operations that set, find and clear them.
#pragma once

#include <string>

#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"
#include "platform/wpf/dependency_object.h"

namespace Platform::Wpf {

enum class BindingMode { TwoWay = 0, OneWay = 1, OneTime = 2, OneWayToSource = 3 };

class WEXO_EXPORT Binding : public Clr::Object {
public:
    static const Clr::Type& ClassType();
    Binding() : Object(ClassType()) {}
    explicit Binding(std::u16string path) : Object(ClassType()), Path(std::move(path)) {}

    // The name of a public property of the source's type.
    std::u16string Path;
    BindingMode Mode = BindingMode::OneWay;
    UpdateSourceTrigger Trigger = UpdateSourceTrigger::Default;
    Clr::Ref<Clr::Object> Source;
};

class WEXO_EXPORT BindingExpression : public Clr::Object {
public:
    static const Clr::Type& ClassType();

    // Reads the source into the target (not for OneWayToSource); the target does not write
    // back. A missing path or a value the property cannot hold gives the property's default.
    // InvalidOperationException on another thread than the target's, with nothing changed.
    void UpdateTarget();
    // Writes the target's value through the source property's setter (TwoWay and
    // OneWayToSource only), without reading it again. Same thread rule.
    void UpdateSource();

    BindingMode Mode() const noexcept { return mode_; }
    // The binding's trigger, Default resolved through the property's metadata.
    UpdateSourceTrigger EffectiveTrigger() const noexcept { return trigger_; }
    const Clr::Ref<Clr::Object>& DataItem() const noexcept { return source_; }
    const DependencyProperty& TargetProperty() const noexcept { return *property_; }
    // Null once the target is gone or the binding was cleared.
    DependencyObject* Target() const noexcept { return target_; }

private:
    friend class BindingOperations;
    friend class DependencyObject;
    BindingExpression(DependencyObject& target, const DependencyProperty& property,
                      const Binding& binding);
    void VerifyAccess() const;
    bool WritesSource() const noexcept {
        return mode_ == BindingMode::TwoWay || mode_ == BindingMode::OneWayToSource;
    }

    DependencyObject* target_;
    const DWORD thread_;  // the target's, read without touching the target
    Clr::Ref<const DependencyProperty> property_;
    BindingMode mode_;
    UpdateSourceTrigger trigger_;
    Clr::Ref<Clr::Object> source_;
    const Clr::PropertyInfo* sourceProperty_;
};

class WEXO_EXPORT BindingOperations {
public:
    // Replaces any binding of the property and reads the source once.
    static Clr::Ref<BindingExpression> SetBinding(DependencyObject& target,
                                                  const DependencyProperty& property,
                                                  const Binding& binding);
    static Clr::Ref<BindingExpression> GetBindingExpression(const DependencyObject& target,
                                                            const DependencyProperty& property);
    // Removes the binding and the value it gave.
    static void ClearBinding(DependencyObject& target, const DependencyProperty& property);
};

}  // namespace Platform::Wpf
