// One live binding of a hosted element: the managed source object of one bind and, for a data
// bind that follows its source, the change subscription that pushes source changes into the
// element. Notifications may come on any thread and after the binding is gone: the listener
// holds a counted state of its own that the binding marks ended before it dies.
#pragma once

#include "foundation/core/ref_counted.h"
#include "foundation/core/subscription.h"
#include "hosting/binding/binds.h"
#include "hosting/binding/managed_interop_ds.h"
#include "platform/clr/gc.h"
#include "platform/export.h"
#include "platform/wpf/binding.h"

class WInteropBinding {
public:
    // Makes the managed source object of the bind.
    explicit WInteropBinding(Framework::IBaseBind* bind);
    WInteropBinding(const WInteropBinding&) = delete;
    WInteropBinding& operator=(const WInteropBinding&) = delete;
    // Unbinds the source object, ends the notification state and cancels the subscription.
    ~WInteropBinding();

    // Nothing for a one-time bind; else the expression's target follows the bind's changes.
    void RegisterForChangeNotification(
        Framework::IBaseDataBind* bind,
        Platform::Clr::Ref<Platform::Wpf::BindingExpression> expression);
    // Updates the target from the source; a refusal (another thread) is ignored.
    void Notify();
    Platform::Clr::Ref<CManagedInteropDS> GetInteropDS() const;

private:
    class NotifyState;

    Platform::Clr::GCHandle interopDS_;
    WexoUtils::comlike_ptr<NotifyState> state_;
    WexoUtils::Subscription subscription_;
};
