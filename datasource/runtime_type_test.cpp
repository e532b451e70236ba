/*
 * Checks that two signatures are equal exactly when they stand for the same type. A table of types
 * is first compared pair by pair, with the address of the object as the expected answer, since one
 * type has one object there. A const type is then checked against its value type. Last, a shared
 * object is loaded at run time and its signatures are compared with this program's, where the
 * addresses differ and the type has to decide.
 */
#include "datasource/runtime_type.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/strings/wexo_string.h"

using WexoPlatform::WexoStringW;

namespace {

struct SignatureCase {
    const char* name;
    // A reference, not a copy: signatures cannot be copied, and the tests compare their addresses.
    const runtime_type_base& signature;
    bool function;
};

template <class T>
constexpr SignatureCase Case(const char* name, bool function) {
    return {name, runtime_type<T>::signature, function};
}

// The library's instances: the value types and their accessor function types.
const SignatureCase kSignatures[] = {
    Case<bool>("bool", false),
    Case<void>("void", false),
    Case<IDataContext*>("IDataContext*", false),
    Case<bool()>("bool()", true),
    Case<void()>("void()", true),
    Case<void(const bool&)>("void(const bool&)", true),
    Case<int>("int", false),
    Case<int(const WexoStringW&)>("int(const WexoStringW&)", true),
    Case<void(const WexoStringW&, const int&)>("void(const WexoStringW&, const int&)", true),
    Case<unsigned int()>("unsigned int()", true),
    Case<void(const unsigned int&)>("void(const unsigned int&)", true),
    Case<std::int64_t>("int64_t", false),
    Case<std::int64_t()>("int64_t()", true),
    Case<double>("double", false),
    Case<void(const double&)>("void(const double&)", true),
    Case<WexoStringW>("WexoStringW", false),
    Case<WexoStringW()>("WexoStringW()", true),
    Case<void(const WexoStringW&)>("void(const WexoStringW&)", true),
    Case<void(const WexoStringW&, const WexoStringW&)>(
        "void(const WexoStringW&, const WexoStringW&)", true),
};

TEST(RuntimeTypeTest, EachSignatureEqualsOnlyItself) {
    for (const auto& a : kSignatures) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.signature.is_function(), a.function);
        EXPECT_FALSE(a.signature.is_const());
        // Removing const from a type that has none names the same type, so the very same object
        // must come back.
        EXPECT_EQ(&a.signature.remove_const(), &a.signature);
        for (const auto& b : kSignatures) {
            const bool same = &a.signature == &b.signature;
            EXPECT_EQ(a.signature == b.signature, same) << b.name;
            // Checked apart from equality because operator!= is a virtual function of its own.
            EXPECT_EQ(a.signature != b.signature, !same) << b.name;
        }
    }
}

// A host marks read-only members with a const value type.
TEST(RuntimeTypeTest, ConstTypeIsConstAndRemovesToItsValueType) {
    const runtime_type_base& constant = runtime_type<const double>::signature;
    EXPECT_TRUE(constant.is_const());
    EXPECT_FALSE(constant.is_function());
    EXPECT_FALSE(constant == runtime_type<double>::signature);
    EXPECT_TRUE(constant.remove_const() == runtime_type<double>::signature);
}

// Another shared object holds its own signature objects; they still equal the library's.
TEST(RuntimeTypeTest, SignaturesOfAnotherModuleCompareByType) {
    void* module = dlopen(WEXO_SIGNATURE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Getter = const runtime_type_base* (*)(int);
    auto get = reinterpret_cast<Getter>(dlsym(module, "ModuleSignature"));
    ASSERT_NE(get, nullptr);

    // The order must follow the cases of ModuleSignature: index 0 is int, 3 is const double, and 4
    // reaches its default, void.
    const runtime_type_base* mine[] = {
        &runtime_type<int>::signature, &runtime_type<double()>::signature,
        &runtime_type<void(const WexoStringW&, const WexoStringW&)>::signature,
        &runtime_type<const double>::signature, &runtime_type<void>::signature};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const runtime_type_base* theirs = get(i);
        // If both sides shared one object, the comparisons below would say nothing about separate
        // copies.
        EXPECT_NE(theirs, mine[i]) << "the module should hold its own object";
        for (int j = 0; j < 5; ++j) {
            // Both directions are tried because the left operand's own operator== does the work,
            // once for each module's object.
            EXPECT_EQ(*theirs == *mine[j], i == j) << j;
            EXPECT_EQ(*mine[j] == *theirs, i == j) << j;
        }
    }
    // Has to come before dlclose, as the object and the code of its methods belong to the module.
    EXPECT_TRUE(get(3)->remove_const() == runtime_type<double>::signature);
    dlclose(module);
}

}  // namespace
