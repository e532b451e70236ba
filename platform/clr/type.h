// Managed types and their members as reflection sees them. C++ classes declare their type with
// a TypeBuilder, once, in a function-local static; a built type is never changed or destroyed.
// Member lists come in a fixed order: a type's own members in declaration order, then each base
// type's, nearest first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clr/object.h"
#include "platform/clr/value.h"
#include "platform/export.h"

namespace Platform::Clr {

enum class BindingFlags : uint32_t {
    Default = 0,
    DeclaredOnly = 0x02,
    Instance = 0x04,
    Static = 0x08,
    Public = 0x10,
    NonPublic = 0x20,
    FlattenHierarchy = 0x40,
};
constexpr BindingFlags operator|(BindingFlags a, BindingFlags b) {
    return static_cast<BindingFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool operator&(BindingFlags a, BindingFlags b) {
    return (static_cast<uint32_t>(a) & static_cast<uint32_t>(b)) != 0;
}

enum class Access { Public, NonPublic };

class WEXO_EXPORT MemberInfo {
public:
    virtual ~MemberInfo();
    const std::u16string& Name() const noexcept { return name_; }
    const Type& DeclaringType() const noexcept { return *declaringType_; }
    bool IsStatic() const noexcept { return isStatic_; }
    bool IsPublic() const noexcept { return access_ == Access::Public; }

protected:
    MemberInfo(std::u16string name, const Type& declaringType, bool isStatic, Access access);
    // ArgumentNull for an instance member without a target, Argument for a target of a type
    // that does not have the member; a static member ignores the target.
    void CheckTarget(const Object* target) const;

private:
    std::u16string name_;
    const Type* declaringType_;
    bool isStatic_;
    Access access_;
};

// Getters and setters take the target object, null for static members.
using Getter = std::function<Value(Object* target)>;
using Setter = std::function<void(Object* target, const Value& value)>;

class WEXO_EXPORT FieldInfo : public MemberInfo {
public:
    FieldInfo(std::u16string name, const Type& declaringType, const Type& fieldType, bool isStatic,
              Access access, Getter get, Setter set);
    const Type& FieldType() const noexcept { return *fieldType_; }
    Value GetValue(Object* target) const;
    // Argument for a value the field's type cannot hold; null stores a value type's zero.
    void SetValue(Object* target, const Value& value) const;

private:
    const Type* fieldType_;
    Getter get_;
    Setter set_;
};

class WEXO_EXPORT PropertyInfo : public MemberInfo {
public:
    PropertyInfo(std::u16string name, const Type& declaringType, const Type& propertyType,
                 bool isStatic, Access access, Getter get, Setter set);
    const Type& PropertyType() const noexcept { return *propertyType_; }
    bool CanRead() const noexcept { return static_cast<bool>(get_); }
    bool CanWrite() const noexcept { return static_cast<bool>(set_); }
    // Argument for a missing accessor or a value of the wrong type.
    Value GetValue(Object* target) const;
    void SetValue(Object* target, const Value& value) const;

private:
    const Type* propertyType_;
    Getter get_;
    Setter set_;
};

using Parameters = std::vector<const Type*>;
using Arguments = std::vector<Value>;

class WEXO_EXPORT MethodInfo : public MemberInfo {
public:
    using Function = std::function<Value(Object* target, const Arguments& args)>;
    MethodInfo(std::u16string name, const Type& declaringType, const Type& returnType,
               Parameters parameters, bool isStatic, Access access, Function function);
    const Type& ReturnType() const noexcept { return *returnType_; }
    const Parameters& ParameterTypes() const noexcept { return parameters_; }
    // Checks the target and the arguments (Argument on a mismatch) and wraps what the method
    // throws in a TargetInvocationException.
    Value Invoke(Object* target, const Arguments& args) const;
    // Calls the method as it stands: no checks, nothing wrapped.
    Value Call(Object* target, const Arguments& args) const { return function_(target, args); }

private:
    const Type* returnType_;
    Parameters parameters_;
    Function function_;
};

class WEXO_EXPORT ConstructorInfo : public MemberInfo {
public:
    using Factory = std::function<Ref<Object>(const Arguments& args)>;
    ConstructorInfo(const Type& declaringType, Parameters parameters, Access access,
                    Factory factory);
    const Parameters& ParameterTypes() const noexcept { return parameters_; }
    bool Accepts(const Arguments& args) const;
    // As MethodInfo::Invoke.
    Ref<Object> Invoke(const Arguments& args) const;

private:
    Parameters parameters_;
    Factory factory_;
};

using Finalizer = void (*)(Object& object);

class WEXO_EXPORT Type {
public:
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    const std::u16string& FullName() const noexcept { return fullName_; }
    // The part after the last '.'.
    std::u16string Name() const;
    // The part before the last '.'; empty for a type without a namespace.
    std::u16string Namespace() const;
    // Null for System.Object and for interfaces.
    const Type* BaseType() const noexcept { return base_; }
    bool IsInterface() const noexcept { return isInterface_; }
    // Derives from System.ValueType: the primitives.
    bool IsValueType() const noexcept;
    const std::vector<const Type*>& Interfaces() const noexcept { return interfaces_; }
    // The same type, a base of it, an interface that it or a base implements, or System.Object.
    bool IsAssignableFrom(const Type& other) const noexcept;
    bool IsSubclassOf(const Type& other) const noexcept;
    // Null fits every reference type.
    bool IsInstanceOfType(const Value& value) const noexcept;
    // Null for reference types, zero for the primitives.
    const Value& DefaultValue() const noexcept { return defaultValue_; }
    // The type's finaliser, else its nearest base's; null when none declares one.
    Finalizer GetFinalizer() const noexcept;

    // Inherited public instance members always come; inherited public statics only with
    // FlattenHierarchy; inherited non-public members never (nor any with DeclaredOnly). Both an
    // instance/static and a public/non-public flag are needed for any result.
    static constexpr BindingFlags kDefaultLookup =
        BindingFlags::Public | BindingFlags::Instance | BindingFlags::Static;
    std::vector<const FieldInfo*> GetFields(BindingFlags flags = kDefaultLookup) const;
    const FieldInfo* GetField(std::u16string_view name, BindingFlags flags = kDefaultLookup) const;
    std::vector<const PropertyInfo*> GetProperties(BindingFlags flags = kDefaultLookup) const;
    const PropertyInfo* GetProperty(std::u16string_view name,
                                    BindingFlags flags = kDefaultLookup) const;
    std::vector<const MethodInfo*> GetMethods(BindingFlags flags = kDefaultLookup) const;
    // The first method of that name.
    const MethodInfo* GetMethod(std::u16string_view name,
                                BindingFlags flags = kDefaultLookup) const;
    // The type's own constructors, public or not.
    const std::vector<std::unique_ptr<ConstructorInfo>>& Constructors() const noexcept {
        return constructors_;
    }

private:
    friend class TypeBuilder;
    explicit Type(std::u16string fullName) : fullName_(std::move(fullName)) {}

    std::u16string fullName_;
    const Type* base_ = nullptr;
    bool isInterface_ = false;
    std::vector<const Type*> interfaces_;
    Value defaultValue_;
    Finalizer finalizer_ = nullptr;
    std::vector<std::unique_ptr<FieldInfo>> fields_;
    std::vector<std::unique_ptr<PropertyInfo>> properties_;
    std::vector<std::unique_ptr<MethodInfo>> methods_;
    std::vector<std::unique_ptr<ConstructorInfo>> constructors_;
};

// How C++ values pass as managed values, for the typed helpers of TypeBuilder.
template <class T>
struct ValueTraits {
    static Value ToValue(const T& v) { return Value(v); }
    static T FromValue(const Value& v) { return v.Get<T>(); }
};
// A C++ string cannot be null: null is stored as the empty string.
template <>
struct ValueTraits<std::u16string> {
    static Value ToValue(const std::u16string& v) { return Value(v); }
    static std::u16string FromValue(const Value& v) {
        return v.IsNull() ? std::u16string() : v.Get<std::u16string>();
    }
};
template <>
struct ValueTraits<Value> {
    static Value ToValue(const Value& v) { return v; }
    static Value FromValue(const Value& v) { return v; }
};
template <class T>
struct ValueTraits<Ref<T>> {
    static Value ToValue(const Ref<T>& v) { return Value(v); }
    static Ref<T> FromValue(const Value& v) { return RefCast<T>(v.ToObject()); }
};

class WEXO_EXPORT TypeBuilder {
public:
    // The base is System.Object unless Base or Interface says otherwise.
    explicit TypeBuilder(std::u16string fullName);
    ~TypeBuilder();
    TypeBuilder(const TypeBuilder&) = delete;
    TypeBuilder& operator=(const TypeBuilder&) = delete;

    TypeBuilder& Base(const Type& base);
    TypeBuilder& Interface();
    TypeBuilder& Implements(const Type& interfaceType);
    TypeBuilder& Default(Value zero);
    // Objects of the type are queued when released and finalised by
    // GC::WaitForPendingFinalizers, then deleted. A finaliser must not keep the object.
    TypeBuilder& WithFinalizer(Finalizer finalizer);

    TypeBuilder& Field(std::u16string name, const Type& type, Getter get, Setter set,
                       Access access = Access::Public);
    TypeBuilder& StaticField(std::u16string name, const Type& type, Getter get, Setter set,
                             Access access = Access::Public);
    // A data member of C, which derives from Object.
    template <class C, class M>
    TypeBuilder& Field(std::u16string name, const Type& type, M C::*member,
                       Access access = Access::Public) {
        return Field(
            std::move(name), type,
            [member](Object* o) { return ValueTraits<M>::ToValue(static_cast<C*>(o)->*member); },
            [member](Object* o, const Value& v) {
                static_cast<C*>(o)->*member = ValueTraits<M>::FromValue(v);
            },
            access);
    }
    template <class M>
    TypeBuilder& StaticField(std::u16string name, const Type& type, M* address,
                             Access access = Access::Public) {
        return StaticField(
            std::move(name), type, [address](Object*) { return ValueTraits<M>::ToValue(*address); },
            [address](Object*, const Value& v) { *address = ValueTraits<M>::FromValue(v); },
            access);
    }
    // A null setter makes the property read-only.
    TypeBuilder& Property(std::u16string name, const Type& type, Getter get, Setter set,
                          Access access = Access::Public);
    TypeBuilder& Method(std::u16string name, const Type& returnType, Parameters parameters,
                        MethodInfo::Function function, Access access = Access::Public);
    TypeBuilder& StaticMethod(std::u16string name, const Type& returnType, Parameters parameters,
                              MethodInfo::Function function, Access access = Access::Public);
    TypeBuilder& Constructor(Parameters parameters, ConstructorInfo::Factory factory,
                             Access access = Access::Public);
    // Makes the type a delegate type (over System.MulticastDelegate) whose public "Invoke"
    // has this signature.
    TypeBuilder& DelegateSignature(const Type& returnType, Parameters parameters);

    // Finishes the type; the builder is spent.
    const Type& Build();

private:
    Type* type_;
};

// Creates an object through the first public constructor that accepts the arguments.
// MissingMethodException when there is none; what the constructor throws comes wrapped in a
// TargetInvocationException.
WEXO_EXPORT Ref<Object> CreateInstance(const Type& type, const Arguments& args = {});

// The built-in types.
namespace Types {
WEXO_EXPORT const Type& Object();
WEXO_EXPORT const Type& ValueType();
WEXO_EXPORT const Type& Void();
WEXO_EXPORT const Type& String();
WEXO_EXPORT const Type& Boolean();
WEXO_EXPORT const Type& Int32();
WEXO_EXPORT const Type& UInt32();
WEXO_EXPORT const Type& Int64();
WEXO_EXPORT const Type& IntPtr();
WEXO_EXPORT const Type& Double();
WEXO_EXPORT const Type& Delegate();
WEXO_EXPORT const Type& MulticastDelegate();
WEXO_EXPORT const Type& Action();
WEXO_EXPORT const Type& EventHandler();
WEXO_EXPORT const Type& EventArgs();
WEXO_EXPORT const Type& ComObject();
}  // namespace Types

}  // namespace Platform::Clr
