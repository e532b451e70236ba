/*
 * Binds methods to delegate types and calls them. Both CreateDelegate overloads find the type's
 * Invoke method, test the candidate against it with Fits and store one entry; Combine joins such
 * lists into a new delegate. Invoke checks the arguments once against the signature and then runs
 * the entries in order. Types are compared by address, so each built-in type here is built once
 * and kept in a static.
 */
#include "platform/clr/delegate.h"

#include "platform/clr/exception.h"

namespace Platform::Clr {

namespace {

// Null means that the type is no delegate type. MulticastDelegate itself is refused too, being no
// subclass of itself.
const MethodInfo* InvokeOf(const Type& delegateType) {
    if (!delegateType.IsSubclassOf(Types::MulticastDelegate())) return nullptr;
    return delegateType.GetMethod(u"Invoke", BindingFlags::Public | BindingFlags::Instance);
}

// A delegate parameter of type `given` can be handed to a method parameter of type `taken`.
bool Widens(const Type& taken, const Type& given) {
    return &taken == &given || (!given.IsValueType() && taken.IsAssignableFrom(given));
}

// Parameters and result widen in opposite directions. The method must take whatever the delegate
// is given, so a method with an Object parameter fits where EventArgs is passed; its result must
// in turn fit what the delegate promises. Value types have to match exactly.
bool Fits(const MethodInfo& method, const MethodInfo& signature) {
    const Parameters& want = signature.ParameterTypes();
    const Parameters& have = method.ParameterTypes();
    if (want.size() != have.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
        if (!Widens(*have[i], *want[i])) return false;
    return Widens(signature.ReturnType(), method.ReturnType());
}

[[noreturn]] void CannotBind() {
    throw ArgumentException(
        u"Cannot bind to the target method because its signature is not compatible with that of "
        u"the delegate type.");
}

}  // namespace

Delegate::Delegate(const Type& delegateType, std::vector<Entry> list)
    : Object(delegateType), list_(std::move(list)) {}

Ref<Delegate> Delegate::CreateDelegate(const Type& delegateType, Ref<Object> target,
                                       std::u16string_view methodName) {
    // Must come before the search, which reads the target's type.
    if (!target) throw ArgumentNullException(u"target");
    const MethodInfo* signature = InvokeOf(delegateType);
    if (!signature) throw ArgumentException(u"Type must derive from Delegate.");
    // A method with the right name but the wrong signature is passed over, so an overload further
    // on can still bind.
    for (const MethodInfo* method :
         target->GetType().GetMethods(BindingFlags::Public | BindingFlags::Instance))
        if (method->Name() == methodName && Fits(*method, *signature))
            return Ref<Delegate>(new Delegate(delegateType, {{std::move(target), method}}));
    CannotBind();
}

Ref<Delegate> Delegate::CreateDelegate(const Type& delegateType, Ref<Object> target,
                                       const MethodInfo& method) {
    const MethodInfo* signature = InvokeOf(delegateType);
    if (!signature) throw ArgumentException(u"Type must derive from Delegate.");
    // Also guards the next test, which reads the target's type.
    if (!method.IsStatic() && !target) throw ArgumentNullException(u"target");
    if (!method.IsStatic() && !method.DeclaringType().IsAssignableFrom(target->GetType()))
        CannotBind();
    if (!Fits(method, *signature)) CannotBind();
    // A target given with a static method is dropped, which keeps the entry's target null as Entry
    // promises.
    if (method.IsStatic()) target = nullptr;
    // The entry keeps the address of the method, so the MethodInfo must outlive the delegate.
    return Ref<Delegate>(new Delegate(delegateType, {{std::move(target), &method}}));
}

Ref<Delegate> Delegate::Combine(const Ref<Delegate>& a, const Ref<Delegate>& b) {
    // With one side null the other delegate itself is returned, not a copy; with both null the
    // result is null.
    if (!a) return b;
    if (!b) return a;
    if (&a->GetType() != &b->GetType())
        throw ArgumentException(u"Delegates must be of the same type.");
    // Works on a copy, so a and b keep their own lists. Duplicates stay and are called once for
    // each entry.
    std::vector<Entry> list = a->list_;
    list.insert(list.end(), b->list_.begin(), b->list_.end());
    return Ref<Delegate>(new Delegate(a->GetType(), std::move(list)));
}

// Needs no null check: both CreateDelegate overloads refuse a type without Invoke, and Combine
// reuses the type of a.
const MethodInfo& Delegate::Signature() const { return *InvokeOf(GetType()); }

Value Delegate::Invoke(const Arguments& args) const {
    const Parameters& parameters = Signature().ParameterTypes();
    if (args.size() != parameters.size()) throw ArgumentException(u"Parameter count mismatch.");
    // All arguments are checked before the first call, so a bad one leaves no entry run.
    for (size_t i = 0; i < args.size(); ++i)
        if (!parameters[i]->IsInstanceOfType(args[i]))
            throw ArgumentException(u"An argument does not fit the delegate's parameter.");
    Value result;
    // Each call overwrites the result of the one before. If a method throws, the entries after it
    // do not run.
    for (const Entry& entry : list_) result = entry.method->Call(entry.target.get(), args);
    return result;
}

const Type& EventArgs::ClassType() {
    static const Type& type =
        TypeBuilder(u"System.EventArgs")
            .Constructor({}, [](const Arguments&) { return New<EventArgs>(); })
            .Build();
    return type;
}

namespace Types {

// The qualifier is needed because inside Types the plain name means this function.
const Type& EventArgs() { return Clr::EventArgs::ClassType(); }

const Type& Action() {
    static const Type& type = TypeBuilder(u"System.Action").DelegateSignature(Void(), {}).Build();
    return type;
}

const Type& EventHandler() {
    static const Type& type = TypeBuilder(u"System.EventHandler")
                                  .DelegateSignature(Void(), {&Object(), &EventArgs()})
                                  .Build();
    return type;
}

}  // namespace Types

}  // namespace Platform::Clr
