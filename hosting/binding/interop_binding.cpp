/*
 * The constructor allocates a handle on the managed source object. Registration wraps the
 * expression in a counted state and gives the bind a callback that shares it. Source changes and
 * direct calls to Notify meet in that state, which refreshes the element through UpdateTarget.
 */
#include "hosting/binding/interop_binding.h"

#include <atomic>

#include "platform/clr/exception.h"

using Platform::Clr::GCHandle;
using Platform::Clr::Ref;
using Platform::Wpf::BindingExpression;

// What the change listener keeps alive: a listener copied by a broadcast on another thread may
// still run after the binding is destroyed, and then finds the state ended.
class WInteropBinding::NotifyState final : public WexoUtils::RefCounted<NotifyState> {
public:
    explicit NotifyState(Ref<BindingExpression> expression)
        : expression_(GCHandle::Alloc(std::move(expression))) {}
    // Runs when the last reference goes, the binding's or a callback's, so the handle is not freed
    // under a Notify still running.
    ~NotifyState() { expression_.Free(); }

    // The release store pairs with the acquire load in Notify; a call already past that test still
    // finishes its update.
    void End() noexcept { ended_.store(true, std::memory_order_release); }

    void Notify() {
        if (ended_.load(std::memory_order_acquire)) return;
        try {
            const Ref<Platform::Clr::Object> target = expression_.Target();
            if (auto* expression = dynamic_cast<BindingExpression*>(target.get()))
                expression->UpdateTarget();
        } catch (const Platform::Clr::InvalidOperationException&) {
        }
    }

private:
    GCHandle expression_;
    std::atomic<bool> ended_{false};
};

WInteropBinding::WInteropBinding(Framework::IBaseBind* bind)
    : interopDS_(GCHandle::Alloc(Platform::Clr::New<CManagedInteropDS>(bind))) {}

WInteropBinding::~WInteropBinding() {
    if (Ref<CManagedInteropDS> source = GetInteropDS()) source->UnBind();
    // Ending the state before cancelling silences a callback that arrives between the two steps.
    if (state_) state_->End();
    subscription_.Cancel();
    state_.reset();
    interopDS_.Free();
}

void WInteropBinding::RegisterForChangeNotification(Framework::IBaseDataBind* bind,
                                                    Ref<BindingExpression> expression) {
    // Returning here leaves an earlier registration in force.
    if (!bind || bind->BindType() == Framework::kBindOneTime) return;
    if (state_) state_->End();
    state_ = WexoUtils::comlike_take(new NotifyState(std::move(expression)));
    // Old and new subscriptions overlap until the Cancel below, but the old state has already
    // ended, so its callbacks do nothing.
    WexoUtils::Subscription subscription =
        bind->RegisterForChangeNotification(WexoUtils::BindRepeating(&NotifyState::Notify, state_));
    subscription_.Cancel();
    subscription_ = std::move(subscription);
}

void WInteropBinding::Notify() {
    if (state_) state_->Notify();
}

Ref<CManagedInteropDS> WInteropBinding::GetInteropDS() const {
    return Platform::Clr::RefCast<CManagedInteropDS>(interopDS_.Target());
}
