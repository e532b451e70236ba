/*
 * Folds several unsubscriptions into one callback. The constructor moves the states out of the
 * parts into a heap-allocated composite, whose Invoke later runs them in list order. An empty list
 * leaves the result empty, and a single part hands over its own state without a wrapper.
 */
#include "foundation/core/subscription.h"

namespace WexoUtils {

namespace {

class CompositeState final : public details::BindStateBase {
public:
    explicit CompositeState(std::vector<OneShotCallback<void()>>&& parts) noexcept
        : BindStateBase(reinterpret_cast<InvokeFuncStorage>(&Invoke), &Destroy),
          parts_(std::move(parts)) {}

private:
    ~CompositeState() = default;

    // A part that throws stops the walk; the parts after it stay and are released unrun.
    static void Invoke(details::BindStateBase* base) {
        for (auto& part : static_cast<CompositeState*>(base)->parts_) {
            if (!part) continue;
            OneShotCallback<void()> current = std::move(part);
            current.Run();
        }
    }

    static void Destroy(const details::BindStateBase* base) noexcept {
        delete static_cast<const CompositeState*>(base);
    }

    // Plain callbacks, not Subscriptions: a Subscription cancels when destroyed, whereas dropping
    // this state unrun must cancel nothing.
    std::vector<OneShotCallback<void()>> parts_;
};

}  // namespace

Subscription::Subscription(std::vector<Subscription>&& parts) {
    if (parts.empty()) return;
    if (parts.size() == 1) {
        state_ = std::move(parts.front().state_);
        return;
    }
    std::vector<OneShotCallback<void()>> states;
    states.reserve(parts.size());
    for (auto& part : parts) states.emplace_back(std::move(part.state_));
    state_ = comlike_take<details::BindStateBase>(new CompositeState(std::move(states)));
}

}  // namespace WexoUtils
