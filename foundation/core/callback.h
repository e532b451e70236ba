// Reference-counted bound callbacks. A bind state holds the method, the receiver (unretained or
// weak) and any bound leading arguments; RepeatingCallback runs it any number of times,
// OneShotCallback gives it up when it runs. Counts are atomic; running, cancelling and assigning
// one handle is for one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "foundation/core/check.h"
#include "foundation/core/ref_counted.h"
#include "foundation/core/weak_ptr.h"
#include "platform/export.h"

namespace WexoUtils {

namespace details {

// Header of every bind state. The invoke function is stored type-erased and cast back by the
// typed handle that knows the signature.
class WEXO_EXPORT BindStateBase : public RefCountBase {
public:
    using InvokeFuncStorage = void (*)();
    using DestroyFunc = void (*)(const BindStateBase*);
    // The kinds of question a query function answers; it answers false to any other kind.
    static constexpr int kQueryIsCancelled = 0;
    // Not the plain opposite of cancelled: an empty handle answers false to both, and a weak
    // receiver answers this one through its Reference().
    static constexpr int kQueryMaybeValid = 1;
    using QueryFunc = bool (*)(const BindStateBase*, int);

    BindStateBase(InvokeFuncStorage invoke, DestroyFunc destroy) noexcept;
    BindStateBase(InvokeFuncStorage invoke, DestroyFunc destroy, QueryFunc query) noexcept;

    // Must be cast back to the exact function type it was stored from; a call through another type
    // is undefined.
    InvokeFuncStorage Invoker() const noexcept { return invoke_; }
    bool Query(int kind) const { return query_(this, kind); }
    bool IsCancelled() const { return Query(kQueryIsCancelled); }
    bool MaybeValid() const { return Query(kQueryMaybeValid); }
    // There is no virtual destructor; the stored function knows the concrete type and deletes it.
    // The object is gone afterwards.
    void Destroy() const noexcept { destroy_(this); }

    static bool DefaultQuery(const BindStateBase* state, int kind) noexcept;

protected:
    ~BindStateBase() = default;

private:
    InvokeFuncStorage invoke_;
    DestroyFunc destroy_;
    QueryFunc query_;
};

struct BindStateBaseRefCountTraits {
    static void AddRef(const BindStateBase* state) noexcept { state->AddRefImpl(); }
    static void Release(const BindStateBase* state) noexcept {
        if (state->ReleaseRefImpl()) Destroy(state);
    }
    // Accepts null, unlike AddRef and Release, which use the pointer at once.
    static void Destroy(const BindStateBase* state) noexcept {
        if (state) state->Destroy();
    }
};

}  // namespace details

template <>
struct comlike_ref_traits<details::BindStateBase> : details::BindStateBaseRefCountTraits {};

namespace details {

using BindStatePtr = comlike_ptr<BindStateBase>;

// A plain pointer that the callback neither owns nor checks.
template <class T>
class UnretainedWrapper {
public:
    // The caller must keep the target alive for as long as the callback may run.
    explicit UnretainedWrapper(T* ptr) noexcept : ptr_(ptr) {}
    T* get() const noexcept { return ptr_; }

private:
    T* ptr_;
};

template <class T>
struct IsWeakReceiver : std::false_type {};
template <class T>
struct IsWeakReceiver<WeakPtr<T>> : std::true_type {};

class WEXO_EXPORT OneShotCallbackBase {
public:
    explicit operator bool() const noexcept { return static_cast<bool>(state_); }
    bool IsCancelled() const { return state_ && state_->IsCancelled(); }
    bool MaybeValid() const { return state_ && state_->MaybeValid(); }
    void Reset() noexcept { state_.reset(); }
    // Borrowed: the pointer is good only while some handle still holds the state.
    BindStateBase* State() const noexcept { return state_.get(); }

protected:
    OneShotCallbackBase() noexcept = default;
    explicit OneShotCallbackBase(BindStatePtr state) noexcept : state_(std::move(state)) {}
    // Declaring the moves removes the implicit copies, which makes the handle move-only.
    OneShotCallbackBase(OneShotCallbackBase&&) noexcept = default;
    OneShotCallbackBase& operator=(OneShotCallbackBase&&) noexcept = default;
    ~OneShotCallbackBase() = default;

    BindStatePtr state_;
};

class WEXO_EXPORT RepeatingCallbackBase {
public:
    explicit operator bool() const noexcept { return static_cast<bool>(state_); }
    bool IsCancelled() const { return state_ && state_->IsCancelled(); }
    bool MaybeValid() const { return state_ && state_->MaybeValid(); }
    void Reset() noexcept { state_.reset(); }
    BindStateBase* State() const noexcept { return state_.get(); }
    const BindStatePtr& StatePtr() const noexcept { return state_; }

protected:
    RepeatingCallbackBase() noexcept = default;
    explicit RepeatingCallbackBase(BindStatePtr state) noexcept : state_(std::move(state)) {}
    // Copies share one state, including its bound arguments, rather than duplicating it.
    RepeatingCallbackBase(const RepeatingCallbackBase&) noexcept = default;
    RepeatingCallbackBase(RepeatingCallbackBase&&) noexcept = default;
    RepeatingCallbackBase& operator=(const RepeatingCallbackBase&) noexcept = default;
    RepeatingCallbackBase& operator=(RepeatingCallbackBase&&) noexcept = default;
    ~RepeatingCallbackBase() = default;

    BindStatePtr state_;
};

}  // namespace details

class RepeatingCallbackMemento;

template <class Signature>
class OneShotCallback;

// Move-only; running takes the state out of the handle, so it is empty afterwards even when the
// call throws.
template <class R, class... Args>
class OneShotCallback<R(Args...)> : public details::OneShotCallbackBase {
public:
    using RunType = R (*)(details::BindStateBase*, Args...);

    OneShotCallback() noexcept = default;
    OneShotCallback(std::nullptr_t) noexcept {}
    explicit OneShotCallback(details::BindStatePtr state) noexcept
        : OneShotCallbackBase(std::move(state)) {}
    OneShotCallback(OneShotCallback&&) noexcept = default;
    OneShotCallback& operator=(OneShotCallback&&) noexcept = default;

    // The handle must not be empty.
    R Run(Args... args) {
        WEXO_CHECK(state_);
        // The local reference keeps the state alive through the call, while the handle is already
        // empty. The method may therefore refill, reset or even destroy the handle it was run
        // from.
        details::BindStatePtr state = std::move(state_);
        auto invoke = reinterpret_cast<RunType>(state->Invoker());
        return invoke(state.get(), std::forward<Args>(args)...);
    }
};

template <class Signature>
class RepeatingCallback;

template <class R, class... Args>
class RepeatingCallback<R(Args...)> : public details::RepeatingCallbackBase {
public:
    using RunType = R (*)(details::BindStateBase*, Args...);

    RepeatingCallback() noexcept = default;
    RepeatingCallback(std::nullptr_t) noexcept {}
    explicit RepeatingCallback(details::BindStatePtr state) noexcept
        : RepeatingCallbackBase(std::move(state)) {}
    // Takes over a memento's state; the caller vouches that it was bound with this signature.
    explicit RepeatingCallback(const RepeatingCallbackMemento& memento) noexcept;

    // The handle must not be empty.
    R Run(Args... args) const {
        WEXO_CHECK(state_);
        auto invoke = reinterpret_cast<RunType>(state_->Invoker());
        // Takes no reference of its own, so some handle must hold the state until the call
        // returns.
        return invoke(state_.get(), std::forward<Args>(args)...);
    }
};

// A repeating callback with its signature erased, as registries keep it next to an identifier.
class RepeatingCallbackMemento {
public:
    RepeatingCallbackMemento() noexcept = default;
    // Converts implicitly and adds a reference, so the memento keeps the state alive after the
    // callback has gone. The signature is not recorded.
    template <class Signature>
    RepeatingCallbackMemento(const RepeatingCallback<Signature>& callback) noexcept
        : state_(callback.StatePtr()) {}

    explicit operator bool() const noexcept { return static_cast<bool>(state_); }
    const details::BindStatePtr& StatePtr() const noexcept { return state_; }
    void Reset() noexcept { state_.reset(); }

private:
    details::BindStatePtr state_;
};

// Defined here because it needs the complete memento type. The memento keeps its own reference, so
// it can produce further callbacks.
template <class R, class... Args>
RepeatingCallback<R(Args...)>::RepeatingCallback(const RepeatingCallbackMemento& memento) noexcept
    : RepeatingCallbackBase(memento.StatePtr()) {}

// Cancellation of a receiver: an unretained one is never cancelled; a weak one is once its target
// is gone.
template <class Receiver>
struct CallbackCancellationTraits {
    static bool IsCancelled(const Receiver&) noexcept { return false; }
    static bool MaybeValid(const Receiver&) noexcept { return true; }
};
template <class T>
struct CallbackCancellationTraits<WeakPtr<T>> {
    static bool IsCancelled(const WeakPtr<T>& receiver) noexcept { return !receiver.IsValid(); }
    static bool MaybeValid(const WeakPtr<T>& receiver) noexcept {
        return receiver.Reference().IsValid();
    }
};

namespace details {

template <class Method>
struct MethodTraits;

// const and noexcept are part of a method's type, so each combination needs its own
// specialization. Methods with & or && qualifiers match none.
#define WEXO_METHOD_TRAITS(QUALIFIERS)               \
    template <class R, class C, class... A>          \
    struct MethodTraits<R (C::*)(A...) QUALIFIERS> { \
        using Result = R;                            \
        using Class = C;                             \
        using Arguments = std::tuple<A...>;          \
    };
WEXO_METHOD_TRAITS()
WEXO_METHOD_TRAITS(const)
WEXO_METHOD_TRAITS(noexcept)
WEXO_METHOD_TRAITS(const noexcept)
#undef WEXO_METHOD_TRAITS

// The method's parameters after the first N, which the bound arguments fill.
template <std::size_t N, class Tuple>
struct DropFront {
    using Type = Tuple;
};
// With N = 1 and a tuple of int and double, it steps to N = 0 with only double left, where the
// primary template ends the recursion. Without the N > 0 condition this form would match at 0 too,
// and N - 1 would wrap to a huge value.
template <std::size_t N, class First, class... Rest>
requires(N > 0) struct DropFront<N, std::tuple<First, Rest...>> {
    using Type = typename DropFront<N - 1, std::tuple<Rest...>>::Type;
};

// The query function of a state whose receiver is a weak pointer.
template <class State>
struct QueryCancellationTraits {
    static bool Query(const BindStateBase* base, int kind) noexcept {
        // The downcast holds because BindState installs this function with itself as State. The
        // decay below strips const and the reference, so that the WeakPtr specialization is
        // chosen.
        const auto& receiver = static_cast<const State*>(base)->receiver_;
        using Traits = CallbackCancellationTraits<std::decay_t<decltype(receiver)>>;
        switch (kind) {
            case BindStateBase::kQueryIsCancelled:
                return Traits::IsCancelled(receiver);
            case BindStateBase::kQueryMaybeValid:
                return Traits::MaybeValid(receiver);
            default:
                return false;
        }
    }
};

// Lives only on the heap: constructor and destructor are private, Create builds it and Destroy
// deletes it. The members are public so that Invoker and the query function can read them.
template <class Method, class Receiver, class... Bound>
class BindState final : public BindStateBase {
public:
    template <class... B>
    static BindState* Create(InvokeFuncStorage invoke, Method method, Receiver receiver,
                             B&&... bound) {
        return new BindState(invoke, method, std::move(receiver), std::forward<B>(bound)...);
    }

    Method method_;
    Receiver receiver_;
    // BindImpl passes decayed types, so a bound char array is kept as a pointer and its characters
    // must outlive the callback.
    std::tuple<Bound...> bound_;

private:
    template <class... B>
    BindState(InvokeFuncStorage invoke, Method method, Receiver receiver, B&&... bound)
        : BindStateBase(invoke, &Destroy, QueryFor()),
          method_(method),
          receiver_(std::move(receiver)),
          bound_(std::forward<B>(bound)...) {}
    ~BindState() = default;

    static constexpr QueryFunc QueryFor() noexcept {
        if constexpr (IsWeakReceiver<Receiver>::value)
            return &QueryCancellationTraits<BindState>::Query;
        return &BindStateBase::DefaultQuery;
    }

    // The cast back to the concrete type makes delete run the destructors of the receiver and the
    // bound arguments.
    static void Destroy(const BindStateBase* base) noexcept {
        delete static_cast<const BindState*>(base);
    }
};

// Calls the method; through a weak receiver only while the target lives.
template <bool Weak, class R>
struct InvokeHelper {
    // Doesn't test the receiver. A weak receiver with a non-void method would end up here, which
    // the static_assert in BindImpl rules out.
    template <class Method, class Receiver, class... A>
    static R MakeItSo(Method method, const Receiver& receiver, A&&... args) {
        return (receiver.get()->*method)(std::forward<A>(args)...);
    }
};
// Just for void, because a skipped call has no result to return.
template <>
struct InvokeHelper<true, void> {
    template <class Method, class Receiver, class... A>
    static void MakeItSo(Method method, const Receiver& receiver, A&&... args) {
        // A lost target makes the run a silent no-op; the arguments are dropped.
        if (!receiver.IsValid()) return;
        (receiver.get()->*method)(std::forward<A>(args)...);
    }
};

template <class State, class R, class... Args>
struct Invoker {
    // The parameter list must match RunType of the callback classes, since their Run casts the
    // stored pointer to that type.
    static R Run(BindStateBase* base, Args... args) {
        auto* state = static_cast<State*>(base);
        constexpr bool weak = IsWeakReceiver<std::decay_t<decltype(state->receiver_)>>::value;
        // Bound values come first, then those given to Run: a method taking three ints, bound with
        // 1 and run with 2 and 3, is called with 1, 2, 3.
        return std::apply(
            [&](auto&... bound) -> R {
                // The bound values go in as lvalues and are not moved out, so a repeating callback
                // finds them again next time. A method taking one by non-const reference changes
                // the stored value for later runs. One-shot callbacks use the same path, so a
                // move-only bound value can't be passed to a by-value parameter.
                return InvokeHelper<weak, R>::MakeItSo(state->method_, state->receiver_, bound...,
                                                       std::forward<Args>(args)...);
            },
            state->bound_);
    }
};

template <class State, class R, class Unbound>
struct InvokerFor;
// Unpacks the tuple back into a parameter pack; int and double with result void give the signature
// void(int, double).
template <class State, class R, class... Args>
struct InvokerFor<State, R, std::tuple<Args...>> {
    using Type = Invoker<State, R, Args...>;
    using Signature = R(Args...);
};

// Joins the pieces: DropFront finds the parameters left for Run, Invoker supplies the function
// matching them, and the state stores that function with the receiver and bound values. The
// resulting signature holds only the unbound parameters.
template <template <class> class Callback, class Method, class Receiver, class... Bound>
auto BindImpl(Method method, Receiver receiver, Bound&&... bound) {
    using Traits = MethodTraits<Method>;
    using R = typename Traits::Result;
    static_assert(!IsWeakReceiver<Receiver>::value || std::is_void_v<R>,
                  "only methods returning void can be bound through a weak pointer");
    static_assert(sizeof...(Bound) <= std::tuple_size_v<typename Traits::Arguments>,
                  "more bound arguments than the method takes");
    using State = BindState<Method, Receiver, std::decay_t<Bound>...>;
    using Unbound = typename DropFront<sizeof...(Bound), typename Traits::Arguments>::Type;
    using Inv = InvokerFor<State, R, Unbound>;
    // A function pointer may be stored as another function pointer type and cast back unchanged,
    // which is what the callback's Run does.
    auto invoke = reinterpret_cast<BindStateBase::InvokeFuncStorage>(&Inv::Type::Run);
    BindStateBase* state =
        State::Create(invoke, method, std::move(receiver), std::forward<Bound>(bound)...);
    return Callback<typename Inv::Signature>(comlike_take(state));
}

}  // namespace details

template <class T>
details::UnretainedWrapper<T> Unretained(T* ptr) noexcept {
    // The wrapper supplies the get() that the invoke helper calls; a bare pointer passed as
    // receiver would not compile.
    return details::UnretainedWrapper<T>(ptr);
}

// Binds a method to a receiver given as Unretained(p) or as a WeakPtr, with any leading
// arguments bound by value.
template <class Method, class Receiver, class... Bound>
auto BindRepeating(Method method, Receiver receiver, Bound&&... bound) {
    // Binding 1 to a method of type void(int, int) gives a RepeatingCallback of void(int).
    return details::BindImpl<RepeatingCallback>(method, std::move(receiver),
                                                std::forward<Bound>(bound)...);
}

template <class Method, class Receiver, class... Bound>
auto BindOnce(Method method, Receiver receiver, Bound&&... bound) {
    // Differs from BindRepeating only in the handle type: the state and invoker are built the same
    // way, and giving up the state is left to OneShotCallback::Run.
    return details::BindImpl<OneShotCallback>(method, std::move(receiver),
                                              std::forward<Bound>(bound)...);
}

}  // namespace WexoUtils
