/*
 * Exercises the resources service end to end: the order in which its sources are asked, the layout
 * of tagged texts, the choice of a string key for a numeric id, and the switch between an override
 * and the built-in service. The fixture's tests build their own service, and those that need texts
 * write the string files first. The override tests go through the global pointer and GetResources
 * instead, and the one that sets the pointer puts it back to null.
 */
#include "themes/resources/resources.h"

#include <gtest/gtest.h>

#include "platform/win/module.h"
#include "tests/fake_resources.h"
#include "tests/stock_icon_fake.h"
#include "tests/string_files_fixture.h"

using Framework::Internal::GetResources;
using Framework::Internal::HostApplicationName;
using Framework::Internal::LegacyResourceEntry;
using Framework::Internal::LegacyResourceKind;
using Framework::Internal::ResourceGuidRow;
using Framework::Internal::ResourcesImpl;
using WexoPlatform::WexoStringW;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    // Builds a fresh service and drops the previous one. String files have to be in place by then,
    // since the constructor reads them.
    ResourcesImpl& Service(std::span<const ResourceGuidRow> rows = {}) {
        service_ = std::make_unique<ResourcesImpl>(WEXO_TEST_ICONS_PATH, rows);
        return *service_;
    }
    // Being declared before the service, the files outlive it during destruction.
    WexoTest::StringFilesFixture files;

private:
    std::unique_ptr<ResourcesImpl> service_;
};

TEST_F(ResourcesTest, GetStringAsksTheTablesThenTheLegacyRegistry) {
    files.Strings("<string guid=\"S1\">Whole</string><string guid=\"S2\">Caption</string>");
    files.Map(
        "<string><map guid=\"a\">S1</map></string><caption><map guid=\"a\">S2</map>"
        "<map guid=\"b\">S2</map></caption>");
    ResourcesImpl& service = Service();
    // Key "a" is in the tables too, so its texts below show that the tables are asked before the
    // registry.
    const LegacyResourceEntry legacy[] = {{L"a", 5, {}}, {L"old", 6, {}}};
    service.RegisterLegacyResources(L"Host", legacy, 2, LegacyResourceKind::String);
    const struct {
        const wchar_t* key;
        std::uint32_t kind;
        const wchar_t* expected;
    } cases[] = {
        {L"a", 0, L"Whole"},
        {L"a", 1, L"Caption"},
        {L"a", 2, L""},
        {L"a", 3, L""},
        {L"a", 4, L""},
        {L"b", 1, L"Caption"},
        {L"b", 0, L""},
        // The built-in legacy loader answers empty texts, whatever the kind.
        {L"old", 0, L""},
        {L"old", 1, L""},
        {L"old", 4, L""},
        {L"unknown", 0, L""},
        {L"unknown", 3, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(service.GetString(c.key, c.kind), c.expected) << c.key << " kind " << c.kind;
}

TEST_F(ResourcesTest, TaggedStringsCarryThePartsInOrder) {
    // Four backslashes in the file are two after loading and one in the tagged text.
    files.Strings(
        "<string guid=\"C\">C:\\\\\\\\x</string><string guid=\"H\">Head</string>"
        "<string guid=\"T\">Body</string><string guid=\"W\">Whole \\\\\\\\</string>");
    files.Map(
        "<string><map guid=\"w\">W</map></string>"
        "<caption><map guid=\"\">C</map><map guid=\"ch\">C</map><map guid=\"cht\">C</map>"
        "</caption>"
        "<tooltipHeader><map guid=\"ch\">H</map><map guid=\"cht\">H</map></tooltipHeader>"
        "<tooltipBody><map guid=\"cht\">T</map></tooltipBody>");
    ResourcesImpl& service = Service();
    // The literal is split because a hex escape takes in all the hex digits that follow it:
    // joined, the C of CT would become part of the character code.
    const std::wstring ct =
        L"\x0001"
        L"CT=C:\\x";
    const std::wstring th =
        L"\x0001"
        L"TH=Head";
    const std::wstring tt =
        L"\x0001"
        L"TT=Body";
    // Key "ch" has no body, so both orders give the same text; "cht", with all three parts, tells
    // them apart.
    EXPECT_EQ(service.GetTaggedString(L"ch"), (ct + th).c_str());
    EXPECT_EQ(service.GetTaggedStringHeaderFirst(L"ch"), (ct + th).c_str());
    EXPECT_EQ(service.GetTaggedString(L"cht"), (ct + tt + th).c_str());
    EXPECT_EQ(service.GetTaggedStringHeaderFirst(L"cht"), (ct + th + tt).c_str());
    EXPECT_EQ(service.GetTaggedString(L"w"), L"Whole \\\\");  // a whole text stays as it is
    EXPECT_EQ(service.GetTaggedString(L"none"), L"");
    // The empty key has a caption, but is looked up nowhere.
    EXPECT_EQ(service.GetString(L"", 1), L"C:\\\\x");
    EXPECT_EQ(service.GetTaggedString(L""), L"");
    EXPECT_EQ(service.GetTaggedStringHeaderFirst(L""), L"");
}

TEST_F(ResourcesTest, GetLegacyStringKeyPrefersTheHostsModules) {
    files.Strings("<string guid=\"T\">Text</string>");
    // The key k-no-text is left out here, so the service finds no text for it.
    files.Map(
        "<string><map guid=\"k-alpha\">T</map><map guid=\"k-b\">T</map>"
        "<map guid=\"k-merv\">T</map><map guid=\"k-skiv\">T</map></string>");
    // Sorted by module, the candidates of id 5 are Alpha, Beta, Mervane and Skiv. With Inkvale as
    // host, Mervane is the first preferred one, hence k-merv. Without a preference, Alpha is the
    // first with a text, hence k-alpha.
    constexpr ResourceGuidRow rows[] = {
        {5, "Skiv", L"k-skiv"},   {5, "Mervane", L"k-merv"}, {5, "Beta", L""},
        {5, "Alpha", L"k-alpha"}, {6, "Zed", L""},           {6, "Alpha", L"k-alpha"},
        {8, "A", L"k-no-text"},   {8, "B", L"k-b"},          {9, "A", L"k-no-text"},
    };
    ResourcesImpl& service = Service(rows);
    const struct {
        const wchar_t* host;
        const wchar_t* module;
        std::uint32_t id;
        const wchar_t* expected;
    } cases[] = {
        {L"", L"Skiv", 5, L"k-skiv"},  // a direct hit
        {L"", L"Zed", 6, L""},         // a direct hit with an empty key stops
        {L"", L"Other", 6, L"k-alpha"},
        {L"", L"Other", 5, L"k-alpha"},        // no preference: the first with a text
        {L"Inkvale", L"Other", 5, L"k-merv"},  // preferred, in map order
        {L"INKVALE", L"Other", 5, L"k-merv"},
        {L"Basko Tekvo", L"Other", 5, L"k-merv"},
        {L"Basko Pixmor", L"Other", 5, L"k-alpha"},
        {L"Inkvale ", L"Other", 5, L"k-alpha"},
        {L"", L"Other", 8, L"k-b"},  // keys without a text are passed over
        {L"", L"Other", 9, L""},
        {L"", L"Other", 99, L""},  // no candidate
        {L"", L"skiv", 5, L"k-alpha"},
    };
    for (const auto& c : cases) {
        // The name is read during the call below, so one service can serve every host in the
        // table.
        HostApplicationName() = c.host;
        EXPECT_EQ(service.GetLegacyStringKey(c.module, c.id), c.expected)
            << c.host << "/" << c.module << "/" << c.id;
    }
    // The name outlives this test, so it is emptied for those that follow.
    HostApplicationName().Empty();
}

TEST_F(ResourcesTest, IconsAndCursorsFallBackToTheLegacyRegistries) {
    // The fake shell has to be in place before the service is built, because the constructor
    // registers the stock icons.
    WexoTest::FakeStockIconShell shell({{SIID_WARNING, {WEXO_TEST_ICONS_PATH, 7}}});
    ResourcesImpl& service = Service();
    // Gives the test a handle to compare with the service's, and a reference of its own that
    // FreeLibrary returns at the end.
    HMODULE module = LoadLibraryW(WEXO_TEST_ICONS_PATH);
    ASSERT_NE(module, nullptr);
    const LegacyResourceEntry icons[] = {{L"Arrow", 9, {}}, {L"Legacy", 10, {}}};
    service.RegisterLegacyResources(L"Host", icons, 2, LegacyResourceKind::Icon);
    // A count of 1 registers just Arrow as a cursor and leaves Legacy out.
    service.RegisterLegacyResources(L"Host", icons, 1, LegacyResourceKind::Cursor);
    // The module handle arrives after the resources that belong to it, and the lookups below still
    // report it.
    service.RegisterLegacyModule(L"Host", reinterpret_cast<HMODULE>(0x1000));

    Framework::Resources::ResourceID found = service.GetIcon(L"Arrow");
    EXPECT_EQ(found.module, module);
    // Arrow is also legacy icon 9, so 101 shows that the icon library was asked first.
    EXPECT_EQ(found.id, 101u);
    found = service.GetIcon(L"Legacy");
    EXPECT_EQ(found.module, reinterpret_cast<HMODULE>(0x1000));
    EXPECT_EQ(found.id, 10u);
    found = service.GetIcon(L"StockIcon::Warning");
    EXPECT_EQ(found.module, module);
    // The 7 given to the fake shell comes back negated, as an unsigned 32-bit value: 4294967289.
    EXPECT_EQ(found.id, static_cast<std::uint32_t>(-7));
    found = service.GetCursor(L"Hand");
    EXPECT_EQ(found.id, 201u);
    found = service.GetCursor(L"Open");  // only the icon map holds it
    EXPECT_EQ(found.module, nullptr);
    EXPECT_EQ(found.id, 0u);
    found = service.GetCursor(L"Arrow");
    EXPECT_EQ(found.id, 9u);
    service.UnregisterLegacyModule(L"Host");
    // Once the module is unregistered, the lookup no longer gives its handle.
    EXPECT_EQ(service.GetCursor(L"Arrow").module, nullptr);
    EXPECT_EQ(service.GetIcon(L"unknown").id, 0u);
    FreeLibrary(module);
}

TEST_F(ResourcesTest, WithoutTheIconLibraryStockIconsRemain) {
    WexoTest::FakeStockIconShell shell({{SIID_HELP, {WEXO_TEST_ICONS_PATH, 4}}});
    // The path leads to no library, so Arrow ends as a default record, while Help still comes from
    // the shell.
    ResourcesImpl service(L"/nonexistent/WexoIcons.dll", {});
    EXPECT_EQ(service.GetIcon(L"Arrow").id, 0u);
    EXPECT_EQ(service.GetIcon(L"StockIcon::Help").id, static_cast<std::uint32_t>(-4));
}

// Counts the stock icons asked for: building the built-in service asks for four.
struct CountingShell final : Platform::Win32::IStockIconShell {
    // Installs itself for its own lifetime; the destructor clears the pointer so that it cannot
    // dangle.
    CountingShell() { g_pStockIconShell.store(this); }
    ~CountingShell() override { g_pStockIconShell.store(nullptr); }
    HRESULT GetStockIconInfo(SHSTOCKICONID, UINT, SHSTOCKICONINFO*) override {
        ++asked;
        return E_FAIL;
    }
    int asked = 0;
};

TEST(ResourcesOverrideTest, EveryCallReachesTheOverride) {
    CountingShell shell;
    struct Host final : WexoTest::FakeResources {
        // Replaces the fake's GetString, so it has to count the call itself.
        WexoStringW GetString(const WexoStringW& key, std::uint32_t kind) override {
            ++calls;
            kinds.push_back(kind);
            return key == L"b1fa33d1-a8a3-4b13-8367-cfb25cdf9cb7" ? L"Unable to load %1" : L"";
        }
        std::vector<std::uint32_t> kinds;
    } host;
    // Stops the test if an override is already installed, since the next line would overwrite it.
    ASSERT_EQ(g_pResourcesOverride.load(), nullptr);
    g_pResourcesOverride.store(&host);
    EXPECT_EQ(Framework::Resources::GetString(L"b1fa33d1-a8a3-4b13-8367-cfb25cdf9cb7"),
              L"Unable to load %1");
    Framework::Internal::IResources& service = GetResources();
    EXPECT_EQ(&service, &host);
    service.GetIcon(L"a");
    service.GetCursor(L"a");
    service.GetTaggedString(L"a");
    service.GetTaggedStringHeaderFirst(L"a");
    service.GetLegacyStringKey(L"m", 1);
    service.RegisterLegacyModule(L"m", nullptr);
    service.UnregisterLegacyModule(L"m");
    service.RegisterLegacyResources(L"m", nullptr, 0, 0);
    // The host is a local object, so the pointer must be cleared before it goes out of scope.
    g_pResourcesOverride.store(nullptr);
    // One GetString through the free function and eight direct calls make nine.
    EXPECT_EQ(host.calls, 9);
    // The free function asks for kind 0, the whole text.
    EXPECT_EQ(host.kinds, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(shell.asked, 0);  // the built-in service was not built
}

TEST(ResourcesOverrideTest, WithoutOverrideTheBuiltInServiceIsBuiltOnce) {
    Framework::Internal::IResources& first = GetResources();
    EXPECT_EQ(&first, &GetResources());
    EXPECT_NE(dynamic_cast<ResourcesImpl*>(&first), nullptr);
    // The fake host above answers this key with a text; the empty result here shows that its
    // override is gone.
    EXPECT_TRUE(Framework::Resources::GetString(L"b1fa33d1-a8a3-4b13-8367-cfb25cdf9cb7").IsEmpty());
}

}  // namespace
