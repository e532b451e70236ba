// A token whose cancellation or destruction undoes the registration that produced it; several
// can be folded into one that cancels its parts in order.
#pragma once

#include <vector>

#include "foundation/core/callback.h"
#include "platform/export.h"

namespace WexoUtils {

class WEXO_EXPORT Subscription : public OneShotCallback<void()> {
public:
    Subscription() noexcept = default;
    Subscription(OneShotCallback<void()>&& unsubscribe) noexcept
        : OneShotCallback<void()>(std::move(unsubscribe)) {}
    // Folds the parts into one; cancelling it cancels them in order. Destroying the folded state
    // without running it (after Reset) cancels nothing.
    explicit Subscription(std::vector<Subscription>&& parts);
    Subscription(Subscription&&) noexcept = default;
    // Takes the other's state and releases (does not cancel) the old one; cancel first when the
    // old registration must end.
    Subscription& operator=(Subscription&&) noexcept = default;
    ~Subscription() { Cancel(); }

    // Runs the unsubscription once; later calls do nothing.
    void Cancel() {
        if (*this) Run();
    }
};

}  // namespace WexoUtils
