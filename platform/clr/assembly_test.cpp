/*
 * Tests loading assemblies from shared libraries, making instances of their types, resolving
 * references through handlers, and switching between domains. Most loading tests run through
 * InNewDomain, which makes a fresh domain current so that the static Assembly calls load into it,
 * and CodeOf turns a thrown Exception into a code to compare. The load policy and
 * RuntimeHost::failure are shared state, so a test that sets one puts it back. The decoy check
 * needs its own library search path from process start, so one test spawns this executable again
 * to run a single step.
 */
#include "platform/clr/assembly.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clr/exception.h"
#include "tests/current_folder.h"
#include "tests/temp_dir.h"

// POSIX leaves this declaration to the program; the decoy test copies the list into its child's
// environment.
extern char** environ;

using namespace Platform::Clr;

namespace {

const std::filesystem::path kFixtures = WEXO_FIXTURE_ASSEMBLIES;

// Turns each byte into one UTF-16 unit, so it is right only for ASCII paths.
std::u16string U16(const std::filesystem::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// Each test loads into a domain of its own, so nothing it loads is cached for the next.
template <class Body>
void InNewDomain(Body body) {
    // The body runs inside DoCallBack because Assembly::Load and LoadFrom take no domain and use
    // the current one. A failed ASSERT in a body returns from that lambda only, not from the whole
    // test.
    AppDomain& domain = AppDomain::CreateDomain(u"test");
    domain.DoCallBack([&] { body(domain); });
}

// The code of what loading throws; 0 when it loads.
template <class Load>
HRESULT CodeOf(Load load) {
    // Only the runtime model's Exception becomes a code; another kind of exception passes through
    // and fails the test.
    try {
        load();
        return 0;
    } catch (const Exception& e) {
        return e.HResult();
    }
}

// Installs a load policy for one scope. The destructor stores null rather than the earlier policy,
// so these must not be nested.
struct ScopedPolicy {
    explicit ScopedPolicy(LoadPolicy policy) { g_pAssemblyLoadPolicy.store(policy); }
    ~ScopedPolicy() { g_pAssemblyLoadPolicy.store(nullptr); }
};

TEST(AssemblyTest, LoadFromAbsoluteAndRelativePaths) {
    InNewDomain([](AppDomain& domain) {
        Assembly& vendor = Assembly::LoadFrom(U16(kFixtures / "Vendor.dll"));
        EXPECT_EQ(vendor.GetName(), u"Vendor");
        EXPECT_EQ(vendor.FullName(),
                  u"Vendor, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
        // Location is the canonical path, which is why the expected side goes through canonical()
        // too.
        EXPECT_EQ(vendor.Location(), U16(std::filesystem::canonical(kFixtures / "Vendor.dll")));
        {
            // From plugins, "../Vendor.dll" leads back to the file loaded above and "./B.dll" to a
            // new one.
            WexoTest::CurrentFolder here(kFixtures / "plugins");
            EXPECT_EQ(&Assembly::LoadFrom(u"../Vendor.dll"), &vendor);  // cached by path
            EXPECT_EQ(Assembly::LoadFrom(u"./B.dll").GetName(), u"B");
        }
        // Vendor and B; the second LoadFrom of Vendor added no entry.
        EXPECT_EQ(domain.GetAssemblies().size(), 2u);
        // Holds only while no test in this process loads into the default domain, so new tests
        // should load through InNewDomain.
        EXPECT_EQ(AppDomain::DefaultDomain().GetAssemblies().size(), 0u);
    });
}

TEST(AssemblyTest, LoadByNameFromTheExecutablesFolder) {
    InNewDomain([](AppDomain&) {
        Assembly& vendor = Assembly::Load(u"Vendor");
        EXPECT_EQ(vendor.Location(), U16(std::filesystem::canonical(kFixtures / "Vendor.dll")));
        EXPECT_EQ(&Assembly::Load(u"Vendor, Version=1.0.0.0, Culture=neutral"), &vendor);
        // A well-formed name with no file behind it gives FILENOTFOUND, while the malformed names
        // below give FILELOAD.
        EXPECT_EQ(CodeOf([] { Assembly::Load(u"Missing"); }), COR_E_FILENOTFOUND);
        // A simple name never reaches outside the folder.
        for (const char16_t* bad : {u"../Vendor", u"plugins/B", u"", u" , Version=1.0"})
            EXPECT_EQ(CodeOf([bad] { Assembly::Load(bad); }), COR_E_FILELOAD);
    });
}

TEST(AssemblyTest, FailuresCarryTheirCodes) {
    InNewDomain([](AppDomain& domain) {
        EXPECT_EQ(CodeOf([] { Assembly::LoadFrom(U16(kFixtures / "Missing.dll")); }),
                  COR_E_FILENOTFOUND);
        // A path that exists but is a folder counts as not found.
        EXPECT_EQ(CodeOf([] { Assembly::LoadFrom(U16(kFixtures)); }), COR_E_FILENOTFOUND);
        EXPECT_EQ(CodeOf([] { Assembly::LoadFrom(U16(kFixtures / "NotAnAssembly.dll")); }),
                  COR_E_BADIMAGEFORMAT);
        EXPECT_EQ(CodeOf([] { Assembly::LoadFrom(U16(kFixtures / "Failing.dll")); }), E_FAIL);
        EXPECT_EQ(CodeOf([] { Assembly::LoadFrom(u""); }), E_INVALIDARG);
        {
            // Refuses a path that contains "Vendor". The inner block ends the policy before the
            // last check.
            ScopedPolicy refuse([](const std::u16string& path) {
                return path.find(u"Vendor") == std::u16string::npos;
            });
            EXPECT_EQ(CodeOf([] { Assembly::LoadFrom(U16(kFixtures / "Vendor.dll")); }),
                      COR_E_NOTSUPPORTED);
            // Loading by name must ask the policy as well, not only loading by path.
            EXPECT_EQ(CodeOf([] { Assembly::Load(u"Vendor"); }), COR_E_NOTSUPPORTED);
        }
        // None of the failed loads may leave an entry behind in the domain.
        EXPECT_TRUE(domain.GetAssemblies().empty());
    });
}

TEST(AssemblyTest, TypesAndInstances) {
    InNewDomain([](AppDomain&) {
        Assembly& vendor = Assembly::Load(u"Vendor");
        const Type* main = vendor.GetType(u"Vendor.Panels.Main");
        ASSERT_NE(main, nullptr);
        // Type names are case-sensitive, and a namespace alone names no type; both lookups answer
        // null instead of throwing.
        EXPECT_EQ(vendor.GetType(u"vendor.panels.main"), nullptr);
        EXPECT_EQ(vendor.GetType(u"Vendor.Panels"), nullptr);
        // The module sees the test's own runtime model.
        EXPECT_EQ(&main->GetField(u"Title")->FieldType(), &Types::String());
        EXPECT_EQ(main->BaseType(), &Types::Object());

        Ref<Object> plain = vendor.CreateInstance(u"Vendor.Panels.Main");
        ASSERT_TRUE(plain);
        EXPECT_EQ(&plain->GetType(), main);
        Ref<Object> titled = vendor.CreateInstance(u"Vendor.Panels.Main", {Value(u"T")});
        EXPECT_EQ(main->GetField(u"Title")->GetValue(titled.get()).Get<std::u16string>(), u"T");
        // Null fits the string parameter.
        Ref<Object> nulled = vendor.CreateInstance(u"Vendor.Panels.Main", {Value()});
        EXPECT_EQ(main->GetField(u"Title")->GetValue(nulled.get()).Get<std::u16string>(), u"");
        EXPECT_FALSE(vendor.CreateInstance(u"Vendor.Panels.Other"));
        // An unknown type gives a null reference, but a known type without a constructor for the
        // arguments throws.
        EXPECT_EQ(CodeOf([&] { vendor.CreateInstance(u"Vendor.Panels.Main", {Value(1)}); }),
                  COR_E_MISSINGMETHOD);
    });
}

// Looks for a requested assembly beside the one that asks for it.
Assembly* BesideRequester(const ResolveEventArgs& args) {
    // There is no requester when the load came from Assembly::Load, so there is no folder to look
    // in.
    if (!args.requestingAssembly) return nullptr;
    std::u16string file = args.requestingAssembly->Location();
    // Keeps the folder with its slash: "/p/A.dll" becomes "/p/", and a request for B then makes
    // "/p/B.dll".
    file.resize(file.rfind(u'/') + 1);
    file += AssemblyName(args.name).Name() + u".dll";
    // A missing file makes LoadFrom throw here, rather than passing the request on with null.
    return &Assembly::LoadFrom(file);
}

TEST(AssemblyTest, ReferencesResolveWhenATypeIsFirstMade) {
    InNewDomain([](AppDomain& domain) {
        Assembly& a = Assembly::LoadFrom(U16(kFixtures / "plugins" / "A.dll"));
        EXPECT_EQ(a.ReferencedAssemblies(), std::vector<std::u16string>{u"B"});
        EXPECT_EQ(domain.GetAssemblies().size(), 1u);  // nothing resolved at load
        // With no handler added yet, and B.dll in plugins where loading by name does not look, B
        // cannot be found. The failure is not remembered, since the same type is made below once
        // handlers exist.
        EXPECT_EQ(CodeOf([&] { a.GetType(u"A.Thing"); }), COR_E_FILENOTFOUND);

        std::vector<ResolveEventArgs> asked;
        // Added first and answering null, so it notes each request and lets the next handler
        // answer.
        const auto record = domain.AddAssemblyResolve([&](const ResolveEventArgs& args) {
            asked.push_back(args);
            return nullptr;
        });
        const auto beside = domain.AddAssemblyResolve(&BesideRequester);
        Ref<Object> thing = a.CreateInstance(u"A.Thing");
        ASSERT_TRUE(thing);
        EXPECT_EQ(thing->GetType().BaseType()->FullName(), u"B.Base");
        // Stops the test here on a wrong size, before asked[0] is read.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].name, u"B");
        EXPECT_EQ(asked[0].requestingAssembly, &a);
        EXPECT_EQ(&a.Reference(u"B"), domain.GetAssemblies().back());

        // Both handlers go, so the last creation can succeed only through the reference resolved
        // earlier.
        domain.RemoveAssemblyResolve(record);
        domain.RemoveAssemblyResolve(beside);
        EXPECT_EQ(domain.AssemblyResolveCount(), 0u);
        EXPECT_TRUE(a.CreateInstance(u"A.Thing"));  // resolved once, kept
    });
}

TEST(AssemblyTest, LoadByNameAsksTheHandlersInOrderWithoutARequester) {
    InNewDomain([](AppDomain& domain) {
        std::vector<int> calls;
        Assembly* b = nullptr;
        domain.AddAssemblyResolve([&](const ResolveEventArgs& args) -> Assembly* {
            calls.push_back(1);
            EXPECT_EQ(args.requestingAssembly, nullptr);
            // The handler receives the name as it was asked for, version included, not just "B".
            EXPECT_EQ(args.name, u"B, Version=2.0.0.0");
            return b = &Assembly::LoadFrom(U16(kFixtures / "plugins" / "B.dll"));
        });
        domain.AddAssemblyResolve([&](const ResolveEventArgs&) -> Assembly* {
            calls.push_back(2);
            return nullptr;
        });
        // The handler sets b during this call. EXPECT_EQ holds b by reference and compares
        // afterwards, so it sees the new value.
        EXPECT_EQ(&Assembly::Load(u"B, Version=2.0.0.0"), b);
        EXPECT_EQ(&Assembly::Load(u"B"), b);  // loaded now: no handler asked
        // The second handler is never asked, because the first one answered.
        EXPECT_EQ(calls, std::vector<int>{1});
    });
}

TEST(AppDomainTest, CallBacksRunInTheirDomain) {
    EXPECT_TRUE(AppDomain::CurrentDomain().IsDefaultAppDomain());
    AppDomain& other = AppDomain::CreateDomain(u"other");
    EXPECT_FALSE(other.IsDefaultAppDomain());
    EXPECT_EQ(other.FriendlyName(), u"other");
    AppDomain* seen = nullptr;
    AppDomain* nested = nullptr;
    // The callback leaves by an exception, to show that the previous domain is restored on that
    // path too.
    EXPECT_THROW(other.DoCallBack([&] {
        seen = &AppDomain::CurrentDomain();
        AppDomain::DefaultDomain().DoCallBack([&] { nested = &AppDomain::CurrentDomain(); });
        throw InvalidOperationException(u"out");
    }),
                 InvalidOperationException);
    EXPECT_EQ(seen, &other);
    EXPECT_EQ(nested, &AppDomain::DefaultDomain());
    EXPECT_EQ(&AppDomain::CurrentDomain(), &AppDomain::DefaultDomain());

    // Starts as a failure so that S_OK below proves the call wrote it.
    HRESULT result = E_FAIL;
    EXPECT_EQ(RuntimeHost::GetDefaultDomain(result), &AppDomain::DefaultDomain());
    EXPECT_EQ(result, S_OK);
    RuntimeHost::failure.store(E_FAIL);
    EXPECT_EQ(RuntimeHost::GetDefaultDomain(result), nullptr);
    EXPECT_EQ(result, E_FAIL);
    // Put back, or later tests in this process would still get the failure.
    RuntimeHost::failure.store(S_OK);
}

// Run by the test below in a fresh process whose library search path holds a decoy "X.dll".
TEST(AssemblyTest, DecoyOnTheLibraryPathStep) {
    const char* decoy = std::getenv("WEXO_DECOY_STEP");
    // In an ordinary run the variable is not set, and this step has nothing to check.
    if (!decoy) GTEST_SKIP() << "a step of DecoyOnTheLibraryPathIsNeverLoaded";
    // A name without a slash makes dlopen use the search path. Finding the decoy this way shows
    // that it is reachable; otherwise the checks below would pass without proving anything.
    void* found = dlopen("X.dll", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(found, nullptr) << "the decoy should be on the search path";
    dlclose(found);
    // An empty current folder, so that "X.dll" cannot be found as a relative path either.
    WexoTest::TempDir elsewhere;
    WexoTest::CurrentFolder here(elsewhere.path());
    EXPECT_EQ(CodeOf([] { Assembly::LoadFrom(u"X.dll"); }), COR_E_FILENOTFOUND);
    EXPECT_EQ(CodeOf([] { Assembly::Load(u"X"); }), COR_E_FILENOTFOUND);
}

TEST(AssemblyTest, DecoyOnTheLibraryPathIsNeverLoaded) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The dynamic loader reads this variable when a process starts, so changing it in the running
    // test would have no effect.
    const std::string path = "LD_LIBRARY_PATH=" + (kFixtures / "decoy").string();
    std::vector<std::string> env = {path, "WEXO_DECOY_STEP=1"};
    // Copies the rest of the environment but drops an inherited LD_LIBRARY_PATH, so the child sees
    // only the one set above.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) env.emplace_back(*e);
    // These pointers lead into the strings of env, which must not change or go away before the
    // spawn. The list ends with a null pointer.
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=AssemblyTest.DecoyOnTheLibraryPathStep";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit; a child killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    // A skipped step would exit with 0 as well, so WEXO_DECOY_STEP has to reach the child.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
