/*
 * Builds a small hierarchy of described types and checks field lookup, field access,
 * assignability, boxing and construction by reflection against it. Each ClassType registers its
 * class on first use and asks for its base's description while doing so, which makes the tests
 * independent of who touches a type first. Static fields are backed by the file-level variables,
 * so a value stored through one test stays there for whatever runs later. The expected lists
 * depend on the order in which fields are registered.
 */
#include "platform/clr/type.h"

#include <gtest/gtest.h>

#include "platform/clr/exception.h"

namespace {

using namespace Platform::Clr;

// Storage behind the registered static fields. The builder is given their addresses, so they live
// at file level and outlast every object the tests make.
int32_t s_baseStatic = 0;
int32_t s_basePrivateStatic = 0;
std::u16string s_ownStatic;
int32_t s_ownPrivateStatic = 0;

// Built on the first call and kept, so the reference stays valid and the same description serves
// Derived's registration and the assignability rows.
const Type& Marker() {
    static const Type& type = TypeBuilder(u"Fixture.IMarker").Interface().Build();
    return type;
}

// Registers one field of each kind: public and non-public, instance and static. The filter test
// expects them back in this order, so moving a Field call changes its result.
class Base : public Object {
public:
    static const Type& ClassType() {
        static const Type& type =
            TypeBuilder(u"Fixture.Base")
                .Field(u"basePublic", Types::Int32(), &Base::basePublic)
                .StaticField(u"BaseStatic", Types::Int32(), &s_baseStatic)
                .Field(u"basePrivate", Types::Int32(), &Base::basePrivate, Access::NonPublic)
                .StaticField(u"basePrivateStatic", Types::Int32(), &s_basePrivateStatic,
                             Access::NonPublic)
                .Constructor({}, [](const Arguments&) { return New<Base>(); })
                .Constructor({&Types::Int32()},
                             [](const Arguments& args) {
                                 // Gives the construction test a constructor that fails from
                                 // inside: passing -1 throws here, and CreateInstance must hand
                                 // the exception back wrapped.
                                 if (args[0].Get<int32_t>() < 0)
                                     throw InvalidOperationException(u"negative");
                                 auto made = New<Base>();
                                 made->basePublic = args[0].Get<int32_t>();
                                 return made;
                             })
                .Build();
        return type;
    }
    // The description goes up to Object, where GetType finds it. Subclasses pass their own through
    // the protected constructor instead, or they would present themselves as Base.
    Base() : Object(ClassType()) {}

    // The initial 1 tells the two constructors apart: the parameterless one leaves it, the other
    // overwrites it with its argument.
    int32_t basePublic = 1;
    int32_t basePrivate = 2;

protected:
    explicit Base(const Type& type) : Object(type) {}
};

// Registers no constructor, and its fields go in as ownPrivate, OwnStatic, ownPublic,
// ownPrivateStatic, the order the filter test relies on. Marker is named only here; Leaf must get
// it by inheritance.
class Derived : public Base {
public:
    static const Type& ClassType() {
        static const Type& type =
            TypeBuilder(u"Fixture.Derived")
                .Base(Base::ClassType())
                .Implements(Marker())
                .Field(u"ownPrivate", Types::Double(), &Derived::ownPrivate, Access::NonPublic)
                .StaticField(u"OwnStatic", Types::String(), &s_ownStatic)
                .Field(u"ownPublic", Types::Object(), &Derived::ownPublic)
                .StaticField(u"ownPrivateStatic", Types::Int32(), &s_ownPrivateStatic,
                             Access::NonPublic)
                .Build();
        return type;
    }
    Derived() : Base(ClassType()) {}

    double ownPrivate = 0;
    // Held as a Value because the field is declared as System.Object and must take null,
    // primitives and objects alike.
    Value ownPublic;

protected:
    explicit Derived(const Type& type) : Base(type) {}
};

// Declares nothing of its own.
class Leaf : public Derived {
public:
    static const Type& ClassType() {
        // The name has no dot, which is the case for an empty namespace. No constructor is
        // registered either, so creating a Leaf by reflection must fail although Base has a
        // parameterless one.
        static const Type& type = TypeBuilder(u"Leaf").Base(Derived::ClassType()).Build();
        return type;
    }
    Leaf() : Derived(ClassType()) {}
};

// Cuts each UTF-16 unit to a char, which is right only for ASCII names; used just for failure
// messages.
std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Keeps the order of the list, so the comparison in the filter test checks order as well as
// content.
std::vector<std::u16string> Names(const std::vector<const FieldInfo*>& fields) {
    std::vector<std::u16string> names;
    for (const FieldInfo* f : fields) names.push_back(f->Name());
    return names;
}

// A field is listed only if the flags name both its visibility and its kind, instance or static.
// Own fields come first in registration order, then the inherited ones. Inherited private fields
// stay hidden whatever the flags, and inherited public statics need FlattenHierarchy. For Derived
// with all four basic flags that gives its own four fields plus basePublic; adding
// FlattenHierarchy appends BaseStatic, and adding DeclaredOnly as well cuts the list back to the
// own four.
TEST(ClrType, FieldFiltersGiveOwnFieldsFirstThenEachBase) {
    using F = BindingFlags;
    const F all = F::Public | F::NonPublic | F::Instance | F::Static;
    struct Case {
        const Type* type;
        BindingFlags flags;
        std::vector<std::u16string> names;
    } cases[] = {
        {&Derived::ClassType(), F::Public | F::Instance, {u"ownPublic", u"basePublic"}},
        {&Derived::ClassType(), F::NonPublic | F::Instance, {u"ownPrivate"}},
        {&Derived::ClassType(), F::Public | F::Static, {u"OwnStatic"}},
        {&Derived::ClassType(),
         F::Public | F::Static | F::FlattenHierarchy,
         {u"OwnStatic", u"BaseStatic"}},
        {&Derived::ClassType(),
         F::NonPublic | F::Static | F::FlattenHierarchy,
         {u"ownPrivateStatic"}},
        {&Derived::ClassType(),
         all,
         {u"ownPrivate", u"OwnStatic", u"ownPublic", u"ownPrivateStatic", u"basePublic"}},
        {&Derived::ClassType(),
         all | F::FlattenHierarchy,
         {u"ownPrivate", u"OwnStatic", u"ownPublic", u"ownPrivateStatic", u"basePublic",
          u"BaseStatic"}},
        {&Derived::ClassType(),
         all | F::DeclaredOnly | F::FlattenHierarchy,
         {u"ownPrivate", u"OwnStatic", u"ownPublic", u"ownPrivateStatic"}},
        {&Leaf::ClassType(), F::Public | F::Instance, {u"ownPublic", u"basePublic"}},
        {&Leaf::ClassType(),
         F::Public | F::Static | F::FlattenHierarchy,
         {u"OwnStatic", u"BaseStatic"}},
        {&Leaf::ClassType(), F::NonPublic | F::Instance | F::Static, {}},
        {&Base::ClassType(),
         all,
         {u"basePublic", u"BaseStatic", u"basePrivate", u"basePrivateStatic"}},
        {&Derived::ClassType(), F::Public | F::NonPublic, {}},  // neither instance nor static
        {&Derived::ClassType(), F::Instance | F::Static, {}},   // neither public nor not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<uint32_t>(c.flags) << " on " << Ascii(c.type->Name()));
        EXPECT_EQ(Names(c.type->GetFields(c.flags)), c.names);
    }
    // GetField takes the first of the same list.
    EXPECT_EQ(Derived::ClassType().GetField(u"basePublic")->DeclaringType().FullName(),
              u"Fixture.Base");
    // Found on Base with the same flags, but a private field is not visible through a derived
    // type.
    EXPECT_EQ(Derived::ClassType().GetField(u"basePrivate", all), nullptr);
    // Without flags the lookup finds the inherited instance field above but not an inherited
    // static; that takes FlattenHierarchy, as the next check shows.
    EXPECT_EQ(Derived::ClassType().GetField(u"BaseStatic"), nullptr);
    EXPECT_NE(
        Derived::ClassType().GetField(u"BaseStatic", F::Public | F::Static | F::FlattenHierarchy),
        nullptr);
    // A name that is not found gives null rather than an exception, for fields, methods and
    // properties alike.
    EXPECT_EQ(Derived::ClassType().GetField(u"nothing", all), nullptr);
    EXPECT_EQ(Derived::ClassType().GetField(u"ownpublic"), nullptr);  // names are case-sensitive
    EXPECT_EQ(Derived::ClassType().GetMethod(u"nothing"), nullptr);
    EXPECT_EQ(Derived::ClassType().GetProperty(u"nothing"), nullptr);
}

// The rows run in order on one object, so each store sees what the earlier rows left. Values must
// match the declared type exactly: an int64 or a double 7 is refused for an Int32 field, with no
// numeric conversion.
TEST(ClrType, FieldValuesAreCheckedAgainstTheDeclaredType) {
    auto object = New<Derived>();
    const Type& type = Derived::ClassType();
    const FieldInfo* intField = type.GetField(u"basePublic");
    const FieldInfo* objectField = type.GetField(u"ownPublic");
    const FieldInfo* stringField = type.GetField(u"OwnStatic");
    auto plain = New<Object>();
    enum Outcome { Stored, Argument, ArgumentNull };
    struct Case {
        const FieldInfo* field;
        // A borrowed pointer; the references declared above the table keep the objects alive. Null
        // is fine for a static field but an error for an instance field.
        Object* target;
        Value value;
        Outcome outcome;
        // Looked at only when the outcome is Stored.
        Value read;
    } cases[] = {
        {intField, object.get(), int32_t{7}, Stored, int32_t{7}},
        {intField, object.get(), Value(), Stored, int32_t{0}},  // null stores the zero
        {intField, object.get(), u"7", Argument, {}},
        {intField, object.get(), int64_t{7}, Argument, {}},
        {intField, object.get(), 7.0, Argument, {}},
        {intField, nullptr, int32_t{7}, ArgumentNull, {}},
        {intField, plain.get(), int32_t{7}, Argument, {}},
        {objectField, object.get(), int32_t{5}, Stored, int32_t{5}},  // boxed, read unboxed
        {objectField, object.get(), Value(plain), Stored, Value(plain)},
        {stringField, nullptr, u"text", Stored, u"text"},
        // A static ignores its target; a C++ string holds null as empty.
        {stringField, object.get(), Value(), Stored, u""},
        {stringField, nullptr, int32_t{5}, Argument, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Ascii(c.field->Name()));
        switch (c.outcome) {
            case Stored:
                c.field->SetValue(c.target, c.value);
                EXPECT_EQ(c.field->GetValue(c.target), c.read);
                break;
            case Argument:
                EXPECT_THROW(c.field->SetValue(c.target, c.value), ArgumentException);
                break;
            case ArgumentNull:
                EXPECT_THROW(c.field->SetValue(c.target, c.value), ArgumentNullException);
                break;
        }
    }
    // The first row stores 7 and the null row resets it to 0; the refused stores after that must
    // not have changed it.
    EXPECT_EQ(object->basePublic, 0);
}

// Assignability follows base classes and interfaces, not size or layout: IntPtr does not go into
// Int64 although both are equally wide. An interface has no base type, yet it is still assignable
// to Object.
TEST(ClrType, AssignabilityNamesAndBoxing) {
    struct Case {
        const Type* to;
        const Type* from;
        bool assignable;
    } cases[] = {
        {&Types::Object(), &Types::Int32(), true},
        {&Types::Int32(), &Types::Object(), false},
        {&Base::ClassType(), &Leaf::ClassType(), true},
        {&Derived::ClassType(), &Base::ClassType(), false},
        {&Marker(), &Leaf::ClassType(), true},
        {&Marker(), &Base::ClassType(), false},
        {&Types::Object(), &Marker(), true},
        {&Types::MulticastDelegate(), &Types::EventHandler(), true},
        {&Types::ValueType(), &Types::String(), false},
        {&Types::Int64(), &Types::IntPtr(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.to->IsAssignableFrom(*c.from), c.assignable)
            << Ascii(c.to->Name()) << " <- " << Ascii(c.from->Name());

    EXPECT_EQ(Derived::ClassType().Name(), u"Derived");
    EXPECT_EQ(Derived::ClassType().Namespace(), u"Fixture");
    EXPECT_EQ(Leaf::ClassType().Namespace(), u"");
    EXPECT_EQ(Leaf::ClassType().FullName(), u"Leaf");
    EXPECT_EQ(Marker().BaseType(), nullptr);
    EXPECT_EQ(Types::Object().BaseType(), nullptr);
    EXPECT_EQ(Types::ComObject().FullName(), u"System.__ComObject");

    const Ref<Object> boxed = Value(int32_t{5}).ToObject();
    // Compares addresses: a type has one description, so identity is equality.
    EXPECT_EQ(&boxed->GetType(), &Types::Int32());
    EXPECT_EQ(Value(boxed), Value(int32_t{5}));
    // Both hold 5 but as different alternatives of the variant, and those never compare equal.
    EXPECT_NE(Value(IntPtr{5}), Value(int64_t{5}));
    EXPECT_EQ(Value(u"s").ToObject()->GetType().FullName(), u"System.String");
    EXPECT_EQ(Value().ToObject(), nullptr);
    // Get does not convert; asking for another kind throws, even from int32 to double.
    EXPECT_THROW(Value(int32_t{1}).Get<double>(), ArgumentException);
}

// The argument types choose the constructor: 9 fits the Int32 one, an empty list the parameterless
// one, and a string fits neither. Failure to find one and failure inside one are reported by
// different exceptions.
TEST(ClrType, CreateInstanceFindsAFittingConstructorAndWrapsWhatItThrows) {
    const Ref<Object> made = CreateInstance(Base::ClassType(), {int32_t{9}});
    EXPECT_EQ(RefCast<Base>(made)->basePublic, 9);
    EXPECT_EQ(RefCast<Base>(CreateInstance(Base::ClassType()))->basePublic, 1);
    EXPECT_THROW(CreateInstance(Base::ClassType(), {u"nine"}), MissingMethodException);
    EXPECT_THROW(CreateInstance(Leaf::ClassType()), MissingMethodException);
    // A plain try block, because the inner exception has to be inspected too.
    try {
        CreateInstance(Base::ClassType(), {int32_t{-1}});
        FAIL();
    } catch (const TargetInvocationException& e) {
        // ASSERT leaves the test here on null, before the lines below would dereference it.
        ASSERT_NE(e.InnerException(), nullptr);
        EXPECT_EQ(e.InnerException()->HResult(), COR_E_INVALIDOPERATION);
        EXPECT_EQ(e.InnerException()->Message(), u"negative");
    }
}

}  // namespace
