/*
 * Runs the reflection code against prebuilt fixture assemblies: splitting a name into file and
 * type, finding types, making objects, starting add-ins, and listing properties and delegates.
 * Tests that load add-ins or depend on resolver state run inside a new application domain through
 * InNewDomain, while the tests on Controls.dll use the current one. The add-in tests also put a
 * recording host, and sometimes a refusing load policy, into process-wide pointers. Those helpers
 * clear the pointers in their destructors, so they must stay alive for the whole start under test.
 * Failures are expected as null or false results, not as exceptions.
 */
#include "hosting/wpf/reflector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Engines/WexoComponent/message_mgr.h"
#include "hosting/wpf/assembly_resolver.h"
#include "hosting/wpf/string_converter.h"
#include "platform/clr/exception.h"
#include "platform/clr/managed_string.h"
#include "platform/wpf/control.h"
#include "tests/fake_resources.h"
#include "tests/wpf_test_host.h"

using namespace Platform::Clr;
using WexoPlatform::WexoStringW;

namespace {

using WexoTest::FakeApplication;

const std::filesystem::path kFixtures = WEXO_FIXTURE_ASSEMBLIES;

// Each byte of the path becomes one UTF-16 unit, so the fixture folder and the file names have to
// be plain ASCII.
std::u16string U16(const std::filesystem::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

WexoStringW Wide(const std::filesystem::path& path) { return WexoStringW(path.wstring().c_str()); }

// The callback borrows the body by reference, so this relies on DoCallBack finishing before it
// returns. The body gets the new domain to inspect its resolver count.
template <class Body>
void InNewDomain(Body body) {
    AppDomain& domain = AppDomain::CreateDomain(u"test");
    domain.DoCallBack([&] { body(domain); });
}

TEST(ParseNameTest, FileAndTypeParts) {
    // A relative file name is expected to be joined to the running executable's folder, which is
    // read here from the Linux process link with symbolic links resolved.
    const std::u16string folder = U16(std::filesystem::canonical("/proc/self/exe").parent_path());
    struct Row {
        const wchar_t* name;
        std::optional<std::u16string> path;
        std::u16string type;
    };
    // The split is at the first comma, so "T,U" stays whole as a type. "$Suffix$" becomes "64"
    // only in that exact spelling; the lower-case form is left alone. With nothing after the
    // comma, as in "A.dll,", there is no path and the whole text is the type. A space after the
    // comma stays in the type name.
    const Row rows[] = {
        {L"Panels$Suffix$.dll,Vendor.Panels.Main", folder + u"/Panels64.dll",
         u"Vendor.Panels.Main"},
        {L"/opt/tools/A.dll,Ns.T", u"/opt/tools/A.dll", u"Ns.T"},
        {L"Vendor.Panels.Main", std::nullopt, u"Vendor.Panels.Main"},
        {L"A.dll,", std::nullopt, u"A.dll,"},
        {L"A.dll, Ns.T", folder + u"/A.dll", u" Ns.T"},
        {L"sub/$suffix$.dll,T,U", folder + u"/sub/$suffix$.dll", u"T,U"},
        {L"", std::nullopt, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.name)));
        // Both outputs start with old text, so a row fails if ParseName leaves one of them
        // unwritten, above all the path that must be reset to no value.
        std::optional<std::u16string> path = u"stale";
        std::u16string type = u"stale";
        ParseName(row.name, path, type);
        EXPECT_EQ(path, row.path);
        EXPECT_EQ(type, row.type);
    }
}

// The second character lies outside the basic plane: two units in UTF-16 but one where wchar_t has
// 32 bits. Copying unit by unit would therefore fail here.
TEST(StringConverterTest, NullAndText) {
    EXPECT_TRUE(WStringConverter::ConvertBack(Value()).IsEmpty());
    EXPECT_EQ(WStringConverter::ConvertBack(Value(u"a\U0001F600")), L"a\U0001F600");
}

TEST(ReflectorTest, GetObjectTypeByFileAndByName) {
    InNewDomain([](AppDomain&) {
        WReflector& reflector = WReflector::Instance();
        struct Row {
            const wchar_t* name;
            bool found;
        };
        // A type needs its full name, so "Main" alone is not found. "Vendor.dll," is parsed as a
        // type name with no file, and the space in the fifth row stays part of the type name, so
        // neither matches. A missing file and a file that is no assembly both end in null.
        for (const Row& row :
             {Row{L"Panels$Suffix$.dll,Vendor.Panels.Main", true}, Row{L"Vendor.Panels.Main", true},
              Row{L"Main", false}, Row{L"Vendor.dll,", false},
              Row{L"Vendor.dll, Vendor.Panels.Main", false},
              Row{L"Vendor.dll,Vendor.Panels.Other", false},
              Row{L"Missing.dll,Vendor.Panels.Main", false},
              Row{L"NotAnAssembly.dll,Vendor.Panels.Main", false}}) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(row.name)));
            std::optional<std::u16string> path;
            std::u16string type;
            ParseName(row.name, path, type);
            const Type* found = reflector.GetObjectType(path, type);
            EXPECT_EQ(found != nullptr, row.found);
            if (found) {
                EXPECT_EQ(found->FullName(), u"Vendor.Panels.Main");
            }
        }
    });
}

TEST(ReflectorTest, CreateObjectFallsBackToTheParameterlessConstructor) {
    InNewDomain([](AppDomain&) {
        WReflector& reflector = WReflector::Instance();
        const std::optional<std::u16string> vendor = U16(kFixtures / "Vendor.dll");
        const std::optional<std::u16string> noArg = U16(kFixtures / "addons" / "AddonNoArg.dll");
        const std::optional<std::u16string> throws = U16(kFixtures / "addons" / "AddonThrows.dll");
        const Arguments title{Value(u"T")};
        const Arguments number{Value(1)};
        struct Row {
            // The rows hold references to the optionals above, so those must be named variables
            // that outlive the table.
            const std::optional<std::u16string>& path;
            const char16_t* type;
            const Arguments* args;
            bool made;
        };
        // An argument list that fits no constructor, such as the number for Vendor.Panels.Main,
        // leads to the parameterless one. A type that is not found and a constructor that throws
        // both give an empty reference.
        const Row rows[] = {
            {vendor, u"Vendor.Panels.Main", nullptr, true},
            {vendor, u"Vendor.Panels.Main", &title, true},
            {vendor, u"Vendor.Panels.Main", &number, true},  // falls back to ()
            {vendor, u"Vendor.Panels.Other", nullptr, false},
            {noArg, u"Dulm.Addon", &number, true},
            {throws, u"Dulm.Addon", nullptr, false},
            {throws, u"Dulm.Addon", &number, false},
        };
        for (std::size_t r = 0; r < std::size(rows); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(static_cast<bool>(
                          reflector.CreateObject(rows[r].path, rows[r].type, rows[r].args, false)),
                      rows[r].made);
        }
        // The table shows only that an object was made. Reading Title back proves that the
        // constructor taking the text ran, not the fallback.
        Ref<Object> titled = reflector.CreateObject(vendor, u"Vendor.Panels.Main", &title, false);
        EXPECT_EQ(
            titled->GetType().GetField(u"Title")->GetValue(titled.get()).Get<std::u16string>(),
            u"T");
    });
}

// A resolver is expected on the domain only while a load runs, hence the count of zero after each
// step. The plain load by name uses a second domain, because the first one has already loaded
// Helper for the add-in.
TEST(ReflectorTest, TheResolverLooksBesideTheRequesterThenTheRootAndLeavesAfterwards) {
    InNewDomain([](AppDomain& domain) {
        WReflector& reflector = WReflector::Instance();
        // A needs B, which lies beside it.
        EXPECT_TRUE(reflector.CreateObject(U16(kFixtures / "plugins" / "A.dll"), u"A.Thing",
                                           nullptr, false));
        EXPECT_EQ(domain.AssemblyResolveCount(), 0u);
        // The constructor loads "Helper" by name, with no requester: found beside the root.
        EXPECT_TRUE(reflector.CreateObject(U16(kFixtures / "addons" / "AddonLoader.dll"),
                                           u"Dulm.Addon", nullptr, false));
        EXPECT_EQ(domain.AssemblyResolveCount(), 0u);
        // Outside a load the handler is gone: Helper is not found for a plain load by name.
        AppDomain::CreateDomain(u"later").DoCallBack(
            [] { EXPECT_THROW(Assembly::Load(u"Helper"), FileNotFoundException); });
        // A failed load removes it too.
        EXPECT_FALSE(
            reflector.LoadAssembly(U16(kFixtures / "addons" / "Missing.dll"), u"T", false));
        EXPECT_EQ(domain.AssemblyResolveCount(), 0u);
    });
}

TEST(AssemblyResolverTest, SubscribesOnlyWithARootAndDisposesOnce) {
    InNewDomain([](AppDomain& domain) {
        {
            // The inner scope ends this resolver before the next one starts, so the later count of
            // one belongs to that one alone.
            AssemblyResolver none(std::nullopt, domain);
            EXPECT_EQ(domain.AssemblyResolveCount(), 0u);
        }
        AssemblyResolver resolver(U16(kFixtures / "addons" / "Addon.dll"), domain);
        EXPECT_EQ(domain.AssemblyResolveCount(), 1u);
        // An assembly that cannot be found is answered with null, which leaves the failure to the
        // loader that raised the request.
        EXPECT_EQ(resolver.Handler({u"Missing", nullptr}), nullptr);
        // Requests can carry a full display name. The part after the comma must not keep the file
        // Helper.dll from being found.
        Assembly* helper = resolver.Handler({u"Helper, Version=1.0.0.0", nullptr});
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(helper->GetName(), u"Helper");
        // A candidate that cannot be loaded as an assembly gives null instead of an exception.
        EXPECT_EQ(AssemblyResolver::TryLoad(U16(kFixtures / "x"), u"NotAnAssembly"), nullptr);
        // The second call must do nothing, since an owner may dispose early and the object still
        // goes out of scope later.
        resolver.Dispose();
        resolver.Dispose();
        EXPECT_EQ(domain.AssemblyResolveCount(), 0u);
    });
}

// A host's message service and resources service that record what the add-in start shows.
struct RecordingHost final : WexoComponent::IHostConfiguration,
                             WexoComponent::IHostMessageService,
                             WexoTest::FakeResources {
    RecordingHost() {
        g_pHostConfiguration.store(this);
        g_pResourcesOverride.store(this);
    }
    // Null is stored, not the earlier value, so two of these hosts must not overlap in time.
    ~RecordingHost() {
        g_pHostConfiguration.store(nullptr);
        g_pResourcesOverride.store(nullptr);
    }
    // The cast matters because this class has several bases: the caller gets a bare pointer and
    // reads it as the message service, so it must point at that base part. Any other interface id
    // gets null.
    void QueryService(const GUID& iid, void** out) override {
        *out = iid == WexoComponent::IID_IHostMessageService
                   ? static_cast<WexoComponent::IHostMessageService*>(this)
                   : nullptr;
    }
    WexoComponent::IHostUiState* GetUiState() override { return nullptr; }
    WexoStringW GetApplicationTitle() override { return L"Host"; }
    WexoStringW GetUserAgent() override { return L""; }
    // The key may be null and is then recorded as empty text, because a std::wstring cannot be
    // built from a null pointer.
    int ShowMessage(const wchar_t* text, const wchar_t*, UINT, const wchar_t*,
                    const wchar_t* key) override {
        shown.emplace_back(text, key ? key : L"");
        return WexoComponent::IDOK;
    }
    // Only one key has text. The text is read on each call, so a test can change the warning after
    // the host is installed.
    WexoStringW GetString(const WexoStringW& key, std::uint32_t) override {
        return key == L"b1fa33d1-a8a3-4b13-8367-cfb25cdf9cb7" ? warning : L"";
    }
    WexoStringW warning = L"Cannot load the add-in in %1.";
    // The message text comes first and its key second, in the order shown.
    std::vector<std::pair<std::wstring, std::wstring>> shown;
};

// While this lives, a path containing "/addons/" is refused: "addons/Addon.dll" under the fixtures
// is turned down, "plugins/A.dll" is let through.
struct RefuseAddons {
    RefuseAddons() {
        g_pAssemblyLoadPolicy.store([](const std::u16string& path) {
            return path.find(u"/addons/") == std::u16string::npos;
        });
    }
    ~RefuseAddons() { g_pAssemblyLoadPolicy.store(nullptr); }
};

// Reads the static field that the add-in's constructors fill in, which is why no instance is
// passed. It must run in the domain that started the add-in, because statics belong to a domain,
// and the file and type must exist, as neither result is checked for null.
std::u16string LastConstructor(const char* file) {
    Assembly& addon = Assembly::LoadFrom(U16(kFixtures / "addons" / file));
    return addon.GetType(u"Dulm.Addon")
        ->GetField(u"LastConstructor")
        ->GetValue(nullptr)
        .Get<std::u16string>();
}

TEST(StartPluginTest, ConstructsTheEntryTypeWithTheApplicationObjectWhenItCan) {
    InNewDomain([](AppDomain&) {
        RecordingHost host;
        FakeApplication application;
        // The same file is started with and without an application object, and the recorded
        // constructor changes from "(object)" to "()". AddonNoArg gets an object too but has no
        // constructor for it, so it falls back to "()".
        EXPECT_TRUE(StartPluginWorker(Wide(kFixtures / "addons" / "Addon.dll"), &application));
        EXPECT_EQ(LastConstructor("Addon.dll"), u"(object)");
        EXPECT_TRUE(StartPluginWorker(Wide(kFixtures / "addons" / "Addon.dll"), nullptr));
        EXPECT_EQ(LastConstructor("Addon.dll"), u"()");
        EXPECT_TRUE(StartPluginWorker(Wide(kFixtures / "addons" / "AddonNoArg.dll"), &application));
        EXPECT_EQ(LastConstructor("AddonNoArg.dll"), u"()");
        EXPECT_FALSE(StartPluginWorker(Wide(kFixtures / "addons" / "AddonThrows.dll"), nullptr));
        EXPECT_FALSE(StartPluginWorker(Wide(kFixtures / "addons" / "Missing.dll"), nullptr));
        EXPECT_FALSE(StartPluginWorker(Wide(kFixtures / "NotAnAssembly.dll"), nullptr));
        EXPECT_FALSE(StartPluginWorker(L"", nullptr));
        // The path is used as given: no "$Suffix$" and no executable's folder.
        EXPECT_FALSE(StartPluginWorker(L"Panels$Suffix$.dll", nullptr));
        // The failures above, from a throwing constructor to an empty path, must not show the user
        // anything.
        EXPECT_TRUE(host.shown.empty());
        // Two successful starts were given the object. One remaining reference shows that neither
        // kept its own.
        EXPECT_EQ(application.refs, 1u);
    });
}

TEST(StartPluginTest, ARefusedFileShowsOneWarningNamingItsFolder) {
    // Without the host's text the built-in one still names the folder.
    const struct {
        const wchar_t* hostText;
        const wchar_t* shown;
    } rows[] = {
        {L"Cannot load the add-in in %1.", L"Cannot load the add-in in addons."},
        {L"", L"The add-in in the folder 'addons' could not be loaded."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.hostText)));
        // A new domain for each row keeps an assembly loaded for one row from affecting the next.
        InNewDomain([&](AppDomain&) {
            RecordingHost host;
            host.warning = row.hostText;
            RefuseAddons refuse;
            EXPECT_FALSE(StartPluginWorker(Wide(kFixtures / "addons" / "Addon.dll"), nullptr));
            // A fatal check, because the lines after it index the first entry.
            ASSERT_EQ(host.shown.size(), 1u);
            // The folder's own name, "addons", replaces %1, not its full path.
            EXPECT_EQ(host.shown[0].first, row.shown);
            EXPECT_EQ(host.shown[0].second, L"UnableToLoadAddonWarning");
        });
    }
    InNewDomain([](AppDomain&) {
        RecordingHost host;
        RefuseAddons refuse;
        EXPECT_FALSE(StartPluginWorker(Wide(kFixtures / "addons" / "Addon.dll"), nullptr));
        // This one entry is the baseline. The three failures that follow, one of them a missing
        // file in the same refused folder, must leave the count unchanged.
        ASSERT_EQ(host.shown.size(), 1u);
        // Other failures and other callers stay silent.
        EXPECT_FALSE(StartPluginWorker(Wide(kFixtures / "addons" / "Missing.dll"), nullptr));
        EXPECT_FALSE(WReflector::Instance().CreateObject(U16(kFixtures / "addons" / "Addon.dll"),
                                                         u"Dulm.Addon", nullptr, false));
        EXPECT_FALSE(WReflector::Instance().GetObjectType(U16(kFixtures / "addons" / "Addon.dll"),
                                                          u"Dulm.Addon"));
        EXPECT_EQ(host.shown.size(), 1u);
    });
}

// The check is non-fatal because a fatal one needs a function returning void. The Object type
// stands in after a failure, so the caller's test goes on without a null dereference.
const Type& ControlsType(const char16_t* name) {
    const Type* type = WReflector::Instance().GetObjectType(U16(kFixtures / "Controls.dll"), name);
    EXPECT_NE(type, nullptr);
    return type ? *type : Types::Object();
}

TEST(ReflectorTest, DependencyPropertiesOfAControlAndItsPlatformBases) {
    WReflector& reflector = WReflector::Instance();
    // Both lists start with an entry to show that results are appended and nothing is cleared.
    std::vector<std::u16string> names{u"kept"}, types{u"kept"};
    reflector.GetDependencyProperties(ControlsType(u"Ns.Panel"), names, types);
    // Its own in field order ('Foo' from 'BarProperty', the Object-typed static's too, the
    // throwing one skipped), then the platform bases', nearest first.
    const std::vector<std::u16string> expectedNames = {
        u"kept",      u"Text",      u"Count",     u"Big",    u"Handle",
        u"Flags",     u"Value",     u"Checked",   u"Other",  u"Foo",
        u"Loose",     u"Content",   u"Width",     u"Height", u"MinWidth",
        u"MinHeight", u"MaxWidth",  u"MaxHeight", u"Tag",    u"LayoutTransform",
        u"IsEnabled", u"Focusable", u"IsTabStop"};
    EXPECT_EQ(names, expectedNames);
    // The two lists run in parallel, and the next comparison steps twelve entries into types, so a
    // shorter list must stop the test here.
    ASSERT_EQ(types.size(), names.size());
    // Twelve entries matching the names from "kept" to "Content"; for example, "Foo" is a
    // System.String and "Loose" a System.Double.
    const std::vector<std::u16string> ownTypes = {
        u"kept",          u"System.String", u"System.Int32",  u"System.Int64",
        u"System.IntPtr", u"System.UInt32", u"System.Double", u"System.Boolean",
        u"System.Object", u"System.String", u"System.Double", u"System.Object"};
    EXPECT_EQ(std::vector<std::u16string>(types.begin(), types.begin() + ownTypes.size()),
              ownTypes);

    std::vector<std::u16string> none, noTypes;
    // A type that is no element is no error; it simply adds nothing.
    reflector.GetDependencyProperties(ControlsType(u"Ns.NotElement"), none, noTypes);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(noTypes.empty());
}

TEST(ReflectorTest, PropertyAndDelegateFieldsByName) {
    WReflector& reflector = WReflector::Instance();
    const Type& panel = ControlsType(u"Ns.Panel");
    struct Row {
        const char16_t* name;
        bool property, event;
    };
    // The lookup goes by the field, not by the registered name: "Bar" finds BarProperty although
    // the listing calls that property "Foo". "Broken" is found although the listing leaves it out,
    // while "Loose" is listed but not found because its field is typed as Object. Inherited ones
    // such as "Width" count too, and the "Property" ending must not be given.
    for (const Row& row :
         {Row{u"Bar", true, false}, Row{u"Foo", false, false}, Row{u"Text", true, false},
          Row{u"Width", true, false}, Row{u"Broken", true, false}, Row{u"Loose", false, false},
          Row{u"TextProperty", false, false}, Row{u"Close", false, true},
          Row{u"Clicked", false, true}, Row{u"Thing", false, false},
          Row{u"Missing", false, false}}) {
        SCOPED_TRACE(testing::PrintToString(Platform::Clr::FromManaged(row.name)));
        EXPECT_EQ(reflector.GetDependencyPropertyInfo(panel, row.name) != nullptr, row.property);
        EXPECT_EQ(reflector.GetEventDelegateInfo(panel, row.name) != nullptr, row.event);
    }
    std::vector<std::u16string> names{u"kept"};
    reflector.GetEventDelegateNames(panel, names);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"kept", u"Close", u"Clicked"}));
}

TEST(ReflectorTest, ControlsAreMadeWithTheirArgumentOrWithout) {
    WReflector& reflector = WReflector::Instance();
    const std::optional<std::u16string> controls = U16(kFixtures / "Controls.dll");
    // A bare Object serves as the application argument, since the constructors are chosen by type
    // alone here.
    const Arguments application{Value(Ref<Object>(New<Object>()))};
    Ref<Object> panel = reflector.CreateObject(controls, u"Ns.Panel", &application, false);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(Platform::Wpf::UserControl::ClassType().IsAssignableFrom(panel->GetType()));
    // Creation does not demand a control: a type that is no element is made as well.
    EXPECT_TRUE(reflector.CreateObject(controls, u"Ns.NotElement", &application, false));
    EXPECT_FALSE(reflector.CreateObject(controls, u"Ns.Throwing", nullptr, false));
}

}  // namespace
