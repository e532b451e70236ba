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
        : m_expression(GCHandle::Alloc(std::move(expression))) {}
    ~NotifyState() { m_expression.Free(); }

    void End() noexcept { m_ended.store(true, std::memory_order_release); }

    void Notify() {
        if (m_ended.load(std::memory_order_acquire)) return;
        try {
            const Ref<Platform::Clr::Object> target = m_expression.Target();
            if (auto* expression = dynamic_cast<BindingExpression*>(target.get()))
                expression->UpdateTarget();
        } catch (const Platform::Clr::InvalidOperationException&) {
        }
    }

private:
    GCHandle m_expression;
    std::atomic<bool> m_ended{false};
};

WInteropBinding::WInteropBinding(Framework::IBaseBind* bind)
    : m_interopDS(GCHandle::Alloc(Platform::Clr::New<CManagedInteropDS>(bind))) {}

WInteropBinding::~WInteropBinding() {
    if (Ref<CManagedInteropDS> source = GetInteropDS()) source->UnBind();
    if (state_) state_->End();
    m_subscription.Cancel();
    state_.reset();
    m_interopDS.Free();
}

void WInteropBinding::RegisterForChangeNotification(Framework::IBaseDataBind* bind,
                                                    Ref<BindingExpression> expression) {
    if (!bind || bind->BindType() == Framework::kBindOneTime) return;
    if (state_) state_->End();
    state_ = WexoUtils::comlike_take(new NotifyState(std::move(expression)));
    WexoUtils::Subscription subscription =
        bind->RegisterForChangeNotification(WexoUtils::BindRepeating(&NotifyState::Notify, state_));
    m_subscription.Cancel();
    m_subscription = std::move(subscription);
}

void WInteropBinding::Notify() {
    if (state_) state_->Notify();
}

Ref<CManagedInteropDS> WInteropBinding::GetInteropDS() const {
    return Platform::Clr::RefCast<CManagedInteropDS>(m_interopDS.Target());
}
