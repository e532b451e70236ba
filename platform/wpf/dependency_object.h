// Objects with dependency property values, bound to the thread that made them: a local value
// and an optional binding expression per property. Every value call from another thread throws
// InvalidOperationException before touching any state.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"
#include "platform/wpf/dependency_property.h"
#include "platform/wpf/dispatcher.h"

namespace Platform::Wpf {

class BindingExpression;

class WEXO_EXPORT DependencyObject : public Clr::Object {
public:
    static const Clr::Type& ClassType();

    // The dispatcher of the thread that made the object.
    const Clr::Ref<Dispatcher>& GetDispatcher() const noexcept { return dispatcher_; }
    DWORD OwnerThread() const noexcept { return thread_; }
    bool CheckAccess() const noexcept;
    void VerifyAccess() const;

    // The local value, else the default for this object's type; subclasses may coerce it.
    Clr::Value GetValue(const DependencyProperty& property) const;
    // Argument for a value of the wrong type or one that fails validation. Runs the changed
    // callback when the value changed, then pushes it to a binding whose trigger is
    // PropertyChanged.
    void SetValue(const DependencyProperty& property, const Clr::Value& value);
    // Drops the local value and the binding.
    void ClearValue(const DependencyProperty& property);
    bool HasLocalValue(const DependencyProperty& property) const;
    // Every binding expression on the object, in the order they were set.
    std::vector<Clr::Ref<BindingExpression>> BindingExpressions() const;

protected:
    explicit DependencyObject(const Clr::Type& type);
    ~DependencyObject() override;
    virtual Clr::Value CoerceValue(const DependencyProperty& property, Clr::Value value) const;
    virtual void OnPropertyChanged(const DependencyProperty& property, const Clr::Value& oldValue,
                                   const Clr::Value& newValue);

private:
    friend class BindingExpression;
    friend class BindingOperations;
    struct Entry {
        const DependencyProperty* property;
        std::optional<Clr::Value> local;
        Clr::Ref<BindingExpression> binding;
    };
    Entry* Find(const DependencyProperty& property) const;
    Entry& FindOrAdd(const DependencyProperty& property);
    // Stores a checked value; a binding's own transfer does not push back to its source.
    void Store(const DependencyProperty& property, const Clr::Value& value, bool fromBinding);
    void NotifyIfChanged(const DependencyProperty& property, const Clr::Value& oldValue);

    const DWORD thread_;
    const Clr::Ref<Dispatcher> dispatcher_;
    mutable std::vector<Entry> values_;
};

}  // namespace Platform::Wpf
