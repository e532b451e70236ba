// Delegates: an invocation list of (target, method) pairs of one delegate type, whose "Invoke"
// method gives the signature. Combining concatenates lists; invoking calls them in order.
#pragma once

#include <string_view>
#include <vector>

#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"

namespace Platform::Clr {

class WEXO_EXPORT Delegate : public Object {
public:
    struct Entry {
        Ref<Object> target;  // null for a static method
        const MethodInfo* method;
    };

    // The public method of that name on the target's type (inherited ones too) whose signature
    // fits the delegate type's Invoke: parameters the same or wider reference types, the same
    // result or a narrower reference type. ArgumentNull for a null target; Argument for a type
    // that is no delegate type, or when no such method exists.
    static Ref<Delegate> CreateDelegate(const Type& delegateType, Ref<Object> target,
                                        std::u16string_view methodName);
    // As above with the method given; a static method takes a null target.
    static Ref<Delegate> CreateDelegate(const Type& delegateType, Ref<Object> target,
                                        const MethodInfo& method);
    // a's list then b's; either may be null. Argument when the types differ.
    static Ref<Delegate> Combine(const Ref<Delegate>& a, const Ref<Delegate>& b);

    const std::vector<Entry>& GetInvocationList() const noexcept { return list_; }
    // The delegate type's Invoke method.
    const MethodInfo& Signature() const;
    // Checks the arguments against the signature (Argument), calls every entry in order and
    // answers the last one's result. What a method throws passes through unwrapped.
    Value Invoke(const Arguments& args) const;

private:
    Delegate(const Type& delegateType, std::vector<Entry> list);
    std::vector<Entry> list_;
};

// System.EventArgs.
class WEXO_EXPORT EventArgs : public Object {
public:
    EventArgs() : Object(ClassType()) {}
    static const Type& ClassType();

protected:
    explicit EventArgs(const Type& type) : Object(type) {}
};

}  // namespace Platform::Clr
