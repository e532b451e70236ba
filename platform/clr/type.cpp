/*
 * Implements reflection over types declared in C++. A TypeBuilder fills a heap-allocated Type;
 * Build settles its base, adds it to a locked global list and hands out a reference. Member
 * queries walk from a type up its base chain and filter by flags. Setters and Invoke coerce
 * incoming values to the declared types before the stored function runs. The built-in types are
 * function-local statics, so each is built on first use, after the base it names.
 */
#include "platform/clr/type.h"

#include <mutex>

#include "platform/clr/delegate.h"
#include "platform/clr/exception.h"

namespace Platform::Clr {

namespace {

// Every type ever built; types are never destroyed.
struct TypeList {
    std::mutex lock;
    std::vector<const Type*> types;
};

TypeList& TheTypes() {
    // Allocated once and not destroyed at exit, so Build still works while other statics are being
    // torn down.
    static TypeList* list = new TypeList;
    return *list;
}

// The value as the type holds it: null becomes a value type's zero; Argument when it cannot.
Value Coerce(const Value& value, const Type& type) {
    if (value.IsNull() && type.IsValueType()) return type.DefaultValue();
    // The match is by type identity along the base chain, with no numeric conversion: an Int32
    // value is refused for an Int64 parameter.
    if (type.IsInstanceOfType(value)) return value;
    const Type* actual = value.GetType();
    throw ArgumentException(u"Object of type '" + (actual ? actual->FullName() : u"null") +
                            u"' cannot be converted to type '" + type.FullName() + u"'.");
}

// Converts the whole list before anything is called, so a bad last argument means the target has
// not run at all. The counts must match exactly; there are no optional parameters.
Arguments CoerceAll(const Arguments& args, const Parameters& parameters) {
    if (args.size() != parameters.size()) throw ArgumentException(u"Parameter count mismatch.");
    Arguments out;
    out.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) out.push_back(Coerce(args[i], *parameters[i]));
    return out;
}

template <class F>
auto Invoked(F&& call) {
    try {
        return call();
    } catch (...) {
        // The original exception, whatever its type, travels inside as an exception_ptr. Only what
        // the callable throws is wrapped, so callers do their own checks before passing it in.
        throw TargetInvocationException(
            u"Exception has been thrown by the target of an invocation.", std::current_exception());
    }
}

// Searches the interfaces a type lists itself and, recursively, those that they list. It does not
// look at base types, nor count a type as implementing itself; IsAssignableFrom covers both.
bool Implements(const Type& type, const Type& interfaceType) {
    for (const Type* i : type.Interfaces())
        if (i == &interfaceType || Implements(*i, interfaceType)) return true;
    return false;
}

// Collects members from the type and then from its bases; list picks which member vector of a Type
// to read. The flags are tests, not defaults: Public alone gives nothing, as it names neither
// instance nor static members. The results point into the types themselves and stay valid because
// built types are not destroyed. Same-named base members are not removed. Interfaces have no base,
// so members of the interfaces they extend are not found here.
template <class M, class List>
std::vector<const M*> Lookup(const Type& self, BindingFlags flags, List list) {
    std::vector<const M*> out;
    const bool anyKind = (flags & BindingFlags::Instance) || (flags & BindingFlags::Static);
    const bool anyAccess = (flags & BindingFlags::Public) || (flags & BindingFlags::NonPublic);
    if (!anyKind || !anyAccess) return out;
    const bool declaredOnly = flags & BindingFlags::DeclaredOnly;
    for (const Type* t = &self; t; t = declaredOnly ? nullptr : t->BaseType()) {
        const bool inherited = t != &self;
        for (const auto& m : list(*t)) {
            if (!(flags & (m->IsStatic() ? BindingFlags::Static : BindingFlags::Instance)))
                continue;
            if (!(flags & (m->IsPublic() ? BindingFlags::Public : BindingFlags::NonPublic)))
                continue;
            // This applies even when NonPublic is asked for: a private member shows only on the
            // type that declares it.
            if (inherited && !m->IsPublic()) continue;
            if (inherited && m->IsStatic() && !(flags & BindingFlags::FlattenHierarchy)) continue;
            out.push_back(m.get());
        }
    }
    return out;
}

// The first match wins. As Lookup puts derived members first, a member hides one of the same name
// in a base, and among overloads the one declared first is returned.
template <class M>
const M* Named(const std::vector<const M*>& members, std::u16string_view name) {
    for (const M* m : members)
        if (m->Name() == name) return m;
    return nullptr;
}

}  // namespace

MemberInfo::MemberInfo(std::u16string name, const Type& declaringType, bool isStatic, Access access)
    : name_(std::move(name)),
      declaringType_(&declaringType),
      isStatic_(isStatic),
      access_(access) {}

MemberInfo::~MemberInfo() = default;

void MemberInfo::CheckTarget(const Object* target) const {
    if (isStatic_) return;
    // Must come before the type test, which dereferences the target.
    if (!target)
        throw ArgumentNullException(u"Non-static member '" + name_ + u"' requires a target.");
    if (!declaringType_->IsAssignableFrom(target->GetType()))
        throw ArgumentException(u"Object of type '" + target->GetType().FullName() +
                                u"' does not have the member '" + name_ + u"' of '" +
                                declaringType_->FullName() + u"'.");
}

FieldInfo::FieldInfo(std::u16string name, const Type& declaringType, const Type& fieldType,
                     bool isStatic, Access access, Getter get, Setter set)
    : MemberInfo(std::move(name), declaringType, isStatic, access),
      fieldType_(&fieldType),
      get_(std::move(get)),
      set_(std::move(set)) {}

// What the getter throws reaches the caller as it is; only the Invoke methods wrap exceptions.
Value FieldInfo::GetValue(Object* target) const {
    CheckTarget(target);
    return get_(target);
}

void FieldInfo::SetValue(Object* target, const Value& value) const {
    CheckTarget(target);
    // Tested before the value is coerced, so a read-only field reports this even when the value is
    // also of the wrong type.
    if (!set_) throw InvalidOperationException(u"The field '" + Name() + u"' is read-only.");
    set_(target, Coerce(value, *fieldType_));
}

PropertyInfo::PropertyInfo(std::u16string name, const Type& declaringType, const Type& propertyType,
                           bool isStatic, Access access, Getter get, Setter set)
    : MemberInfo(std::move(name), declaringType, isStatic, access),
      propertyType_(&propertyType),
      get_(std::move(get)),
      set_(std::move(set)) {}

Value PropertyInfo::GetValue(Object* target) const {
    CheckTarget(target);
    if (!get_) throw ArgumentException(u"Property get method was not found.");
    return get_(target);
}

void PropertyInfo::SetValue(Object* target, const Value& value) const {
    CheckTarget(target);
    if (!set_) throw ArgumentException(u"Property set method was not found.");
    set_(target, Coerce(value, *propertyType_));
}

MethodInfo::MethodInfo(std::u16string name, const Type& declaringType, const Type& returnType,
                       Parameters parameters, bool isStatic, Access access, Function function)
    : MemberInfo(std::move(name), declaringType, isStatic, access),
      returnType_(&returnType),
      parameters_(std::move(parameters)),
      function_(std::move(function)) {}

Value MethodInfo::Invoke(Object* target, const Arguments& args) const {
    CheckTarget(target);
    // Stays outside Invoked, so a mismatch arrives as a plain ArgumentException and the caller can
    // tell it from a failure within the method.
    const Arguments checked = CoerceAll(args, parameters_);
    return Invoked([&] { return function_(target, checked); });
}

ConstructorInfo::ConstructorInfo(const Type& declaringType, Parameters parameters, Access access,
                                 Factory factory)
    : MemberInfo(u".ctor", declaringType, false, access),
      parameters_(std::move(parameters)),
      factory_(std::move(factory)) {}

// Stricter than Invoke, because nothing is coerced here: null does not fit an Int32 parameter,
// whereas Invoke would turn it into zero. CreateInstance therefore passes over such a constructor.
bool ConstructorInfo::Accepts(const Arguments& args) const {
    if (args.size() != parameters_.size()) return false;
    for (size_t i = 0; i < args.size(); ++i)
        if (!parameters_[i]->IsInstanceOfType(args[i])) return false;
    return true;
}

Ref<Object> ConstructorInfo::Invoke(const Arguments& args) const {
    const Arguments checked = CoerceAll(args, parameters_);
    return Invoked([&] { return factory_(checked); });
}

std::u16string Type::Name() const {
    // For "System.String" the dot is at index 6, so the name starts at 7 and gives "String";
    // without a dot the full name is returned.
    const size_t dot = fullName_.rfind(u'.');
    return dot == std::u16string::npos ? fullName_ : fullName_.substr(dot + 1);
}

std::u16string Type::Namespace() const {
    const size_t dot = fullName_.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : fullName_.substr(0, dot);
}

// IsSubclassOf is strict, so System.ValueType itself is not a value type and null fits it.
bool Type::IsValueType() const noexcept { return IsSubclassOf(Types::ValueType()); }

bool Type::IsAssignableFrom(const Type& other) const noexcept {
    // Needed as a special case because interfaces have no base, so the walk below would not reach
    // System.Object from them.
    if (this == &Types::Object()) return true;
    // Testing the interfaces at each step finds those that only a base implements.
    for (const Type* t = &other; t; t = t->base_)
        if (t == this || (isInterface_ && Implements(*t, *this))) return true;
    return false;
}

bool Type::IsSubclassOf(const Type& other) const noexcept {
    for (const Type* t = base_; t; t = t->base_)
        if (t == &other) return true;
    return false;
}

bool Type::IsInstanceOfType(const Value& value) const noexcept {
    const Type* type = value.GetType();
    // A null value has no type; it fits everything but value types.
    return type ? IsAssignableFrom(*type) : !IsValueType();
}

// Returns a single finaliser and does not chain: one declared on a derived type replaces its
// base's, so it must do the base's work too if that is needed.
Finalizer Type::GetFinalizer() const noexcept {
    for (const Type* t = this; t; t = t->base_)
        if (t->finalizer_) return t->finalizer_;
    return nullptr;
}

std::vector<const FieldInfo*> Type::GetFields(BindingFlags flags) const {
    // The lambda returns a reference because the vector holds unique_ptrs and cannot be copied.
    return Lookup<FieldInfo>(
        *this, flags, [](const Type& t) -> auto& { return t.fields_; });
}

const FieldInfo* Type::GetField(std::u16string_view name, BindingFlags flags) const {
    return Named(GetFields(flags), name);
}

std::vector<const PropertyInfo*> Type::GetProperties(BindingFlags flags) const {
    return Lookup<PropertyInfo>(
        *this, flags, [](const Type& t) -> auto& { return t.properties_; });
}

const PropertyInfo* Type::GetProperty(std::u16string_view name, BindingFlags flags) const {
    return Named(GetProperties(flags), name);
}

std::vector<const MethodInfo*> Type::GetMethods(BindingFlags flags) const {
    return Lookup<MethodInfo>(
        *this, flags, [](const Type& t) -> auto& { return t.methods_; });
}

const MethodInfo* Type::GetMethod(std::u16string_view name, BindingFlags flags) const {
    return Named(GetMethods(flags), name);
}

TypeBuilder::TypeBuilder(std::u16string fullName) : type_(new Type(std::move(fullName))) {}

// Deletes a type that was abandoned before Build; after Build the pointer is null and this does
// nothing.
TypeBuilder::~TypeBuilder() { delete type_; }

TypeBuilder& TypeBuilder::Base(const Type& base) {
    type_->base_ = &base;
    return *this;
}

// Clears the base as well, so a later call to Base would give the interface one again.
TypeBuilder& TypeBuilder::Interface() {
    type_->isInterface_ = true;
    type_->base_ = nullptr;
    return *this;
}

TypeBuilder& TypeBuilder::Implements(const Type& interfaceType) {
    type_->interfaces_.push_back(&interfaceType);
    return *this;
}

TypeBuilder& TypeBuilder::Default(Value zero) {
    type_->defaultValue_ = std::move(zero);
    return *this;
}

TypeBuilder& TypeBuilder::WithFinalizer(Finalizer finalizer) {
    type_->finalizer_ = finalizer;
    return *this;
}

TypeBuilder& TypeBuilder::Field(std::u16string name, const Type& type, Getter get, Setter set,
                                Access access) {
    // The member keeps the address of the unfinished type. That stays right because Build hands
    // out this same object rather than a copy.
    type_->fields_.push_back(std::make_unique<FieldInfo>(std::move(name), *type_, type, false,
                                                         access, std::move(get), std::move(set)));
    return *this;
}

TypeBuilder& TypeBuilder::StaticField(std::u16string name, const Type& type, Getter get, Setter set,
                                      Access access) {
    type_->fields_.push_back(std::make_unique<FieldInfo>(std::move(name), *type_, type, true,
                                                         access, std::move(get), std::move(set)));
    return *this;
}

TypeBuilder& TypeBuilder::Property(std::u16string name, const Type& type, Getter get, Setter set,
                                   Access access) {
    type_->properties_.push_back(std::make_unique<PropertyInfo>(
        std::move(name), *type_, type, false, access, std::move(get), std::move(set)));
    return *this;
}

TypeBuilder& TypeBuilder::Method(std::u16string name, const Type& returnType, Parameters parameters,
                                 MethodInfo::Function function, Access access) {
    type_->methods_.push_back(std::make_unique<MethodInfo>(std::move(name), *type_, returnType,
                                                           std::move(parameters), false, access,
                                                           std::move(function)));
    return *this;
}

TypeBuilder& TypeBuilder::StaticMethod(std::u16string name, const Type& returnType,
                                       Parameters parameters, MethodInfo::Function function,
                                       Access access) {
    type_->methods_.push_back(std::make_unique<MethodInfo>(std::move(name), *type_, returnType,
                                                           std::move(parameters), true, access,
                                                           std::move(function)));
    return *this;
}

TypeBuilder& TypeBuilder::Constructor(Parameters parameters, ConstructorInfo::Factory factory,
                                      Access access) {
    type_->constructors_.push_back(std::make_unique<ConstructorInfo>(*type_, std::move(parameters),
                                                                     access, std::move(factory)));
    return *this;
}

TypeBuilder& TypeBuilder::DelegateSignature(const Type& returnType, Parameters parameters) {
    Base(Types::MulticastDelegate());
    return Method(u"Invoke", returnType, std::move(parameters),
                  [](Object* target, const Arguments& args) {
                      // The cast itself is unchecked. MethodInfo::Invoke has tested the target
                      // against the delegate type by now, but MethodInfo::Call has not, so its
                      // caller must pass a delegate.
                      return static_cast<Delegate*>(target)->Invoke(args);
                  });
}

const Type& TypeBuilder::Build() {
    // Takes the type from the builder, whose destructor then leaves it alone. No other builder
    // method may follow, since they all dereference type_.
    Type* type = std::exchange(type_, nullptr);
    // The name test keeps System.Object from asking for Types::Object() while that function is
    // still initialising its static.
    if (!type->base_ && !type->isInterface_ && type->fullName_ != u"System.Object")
        type->base_ = &Types::Object();
    TypeList& list = TheTypes();
    // Locked only after the base is settled: the first Types::Object() call runs Build itself and
    // takes this same non-recursive mutex.
    std::lock_guard guard(list.lock);
    list.types.push_back(type);
    return *type;
}

Ref<Object> CreateInstance(const Type& type, const Arguments& args) {
    // Declaration order decides, not the closest fit: with constructors taking Object and then
    // String, a String argument picks the first. Declare the more specific one earlier.
    for (const auto& constructor : type.Constructors())
        if (constructor->IsPublic() && constructor->Accepts(args)) return constructor->Invoke(args);
    throw MissingMethodException(u"Constructor on type '" + type.FullName() + u"' not found.");
}

namespace Types {

const Type& Object() {
    // The factory writes Clr::Object because plain Object names this function inside the Types
    // namespace.
    static const Type& type =
        TypeBuilder(u"System.Object")
            .Constructor({}, [](const Arguments&) { return New<Clr::Object>(); })
            .Build();
    return type;
}

const Type& ValueType() {
    static const Type& type = TypeBuilder(u"System.ValueType").Build();
    return type;
}

const Type& Void() {
    static const Type& type = TypeBuilder(u"System.Void").Base(ValueType()).Build();
    return type;
}

// Not derived from ValueType, so a null string passes coercion unchanged.
const Type& String() {
    static const Type& type = TypeBuilder(u"System.String").Build();
    return type;
}

// Defines one accessor per primitive. The stringised name joins the literal before it, so Int32
// becomes u"System.Int32". The zero is what Coerce substitutes when null is given for the type.
#define WEXO_PRIMITIVE(Name, zero)                                                        \
    const Type& Name() {                                                                  \
        static const Type& type =                                                         \
            TypeBuilder(u"System." #Name).Base(ValueType()).Default(Value(zero)).Build(); \
        return type;                                                                      \
    }
// The zeros are spelled with exact types because the C++ type of the argument selects how Value
// holds it.
WEXO_PRIMITIVE(Boolean, false)
WEXO_PRIMITIVE(Int32, int32_t{0})
WEXO_PRIMITIVE(UInt32, uint32_t{0})
WEXO_PRIMITIVE(Int64, int64_t{0})
WEXO_PRIMITIVE(IntPtr, Clr::IntPtr{})
WEXO_PRIMITIVE(Double, 0.0)
#undef WEXO_PRIMITIVE

const Type& Delegate() {
    static const Type& type = TypeBuilder(u"System.Delegate").Build();
    return type;
}

const Type& MulticastDelegate() {
    // Delegate types made by DelegateSignature derive from this one, so they are assignable to
    // MulticastDelegate, Delegate and Object.
    static const Type& type = TypeBuilder(u"System.MulticastDelegate").Base(Delegate()).Build();
    return type;
}

}  // namespace Types

}  // namespace Platform::Clr
