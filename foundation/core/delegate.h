// A two-word callable: an object pointer and a function called with it and the arguments.
// It owns nothing; the object must outlive every call.
#pragma once

#include <utility>

namespace WexoUtils {

template <class Signature>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    using Function = R (*)(void*, A...);

    constexpr Delegate() noexcept = default;
    constexpr Delegate(void* object, Function function) noexcept
        : object_(object), function_(function) {}

    // Calls object->*Method(args...).
    template <auto Method, class C>
    static Delegate FromMethod(C* object) noexcept {
        return Delegate(const_cast<void*>(static_cast<const void*>(object)),
                        [](void* o, A... args) -> R {
                            return (static_cast<C*>(o)->*Method)(std::forward<A>(args)...);
                        });
    }

    // Calls callable(args...); the callable object is referred to, not copied.
    template <class F>
    static Delegate FromCallable(F& callable) noexcept {
        return Delegate(const_cast<void*>(static_cast<const void*>(&callable)),
                        [](void* o, A... args) -> R {
                            return (*static_cast<F*>(o))(std::forward<A>(args)...);
                        });
    }

    R operator()(A... args) const { return function_(object_, std::forward<A>(args)...); }

    explicit operator bool() const noexcept { return function_ != nullptr; }
    void* Object() const noexcept { return object_; }
    Function GetFunction() const noexcept { return function_; }

private:
    void* object_ = nullptr;
    Function function_ = nullptr;
};

// The same delegate named by its argument and result types.
template <class A, class R>
using delegate1 = Delegate<R(A)>;

}  // namespace WexoUtils
