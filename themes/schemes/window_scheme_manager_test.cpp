#include "themes/schemes/window_scheme_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/memory_pref_store.h"

using WexoPlatform::WexoStringW;
using WexoUtils::BindRepeating;
using WexoUtils::Subscription;
using WexoUtils::Unretained;

namespace {

using Writes = std::vector<std::pair<std::wstring, std::wstring>>;

const wchar_t* const kKeys[] = {L"WindowScheme/Colors", L"WindowScheme/WindowBorderColor",
                                L"WindowScheme/ImageMatColor", L"WindowScheme/PageMatColor"};

// A preference manager of the test's own with a store attached.
struct Attached {
    Attached() {
        manager.PostConstruct();
        g_pPrefManagerOverride.store(&manager);
        manager.Attach(registry);
    }
    ~Attached() {
        manager.Detach();
        g_pPrefManagerOverride.store(nullptr);
    }
    WexoTest::MemoryPrefStore store;
    WexoTest::MemoryDefaultTexts defaults;
    WexoPref::PrefRegistry registry{store, defaults};
    CPrivatePrfMgr manager;
};

struct Recorder {
    void Hit(const WexoStringW& key) { calls.push_back(key.GetString()); }
    std::vector<std::wstring> calls;
};

TEST(WindowSchemeManagerTest, MakesTheFourPreferencesInOrder) {
    Attached attached;
    WindowPainter::WindowSchemeManager schemes;
    WindowPainter::WindowSchemePrefs& prefs = *schemes.GetPreferences();
    EXPECT_EQ(prefs.colors.GetValue(), L"Scheme_01_LightestGrey");
    for (auto* pref : {&prefs.windowBorderColor, &prefs.imageMatColor, &prefs.pageMatColor})
        EXPECT_EQ(pref->GetValue(), L"default");

    Recorder recorder;
    std::vector<Subscription> subscriptions;
    for (const wchar_t* key : kKeys)
        subscriptions.push_back(attached.manager.Subscribe(
            BindRepeating(&Recorder::Hit, Unretained(&recorder), WexoStringW(key)), key));
    attached.manager.Reload();  // broadcasts every key in the order the objects were made
    EXPECT_EQ(recorder.calls, std::vector<std::wstring>(std::begin(kKeys), std::end(kKeys)));

    // Only what the stand-in can answer without scheme tables.
    ASSERT_NE(schemes.GetPalette(), nullptr);
    EXPECT_EQ(schemes.GetPalette()[31], (Framework::Theme::ARGB{0, 0, 0, 0}));
    EXPECT_EQ(schemes.GetThemeProps()(Framework::Theme::ThemeRow{}, 0), nullptr);
    EXPECT_STREQ(schemes.GetCSS(), L"");
    EXPECT_STREQ(schemes.GetXAML(), L"");
    EXPECT_TRUE(schemes.GetSchemeNames().empty());
    EXPECT_TRUE(schemes.GetSchemeFlag(L"Scheme_01_LightestGrey"));
    EXPECT_FALSE(schemes.SetScheme(L"Scheme_01_LightestGrey"));
    EXPECT_EQ(prefs.colors.GetValue(), L"Scheme_01_LightestGrey");
}

TEST(WindowSchemeManagerTest, ReleasePreferencesRemovesThemInReverseOrder) {
    Attached attached;
    for (const wchar_t* key : kKeys) attached.store.values[key] = std::wstring(key) + L"!";
    WindowPainter::WindowSchemeManager schemes;
    EXPECT_EQ(schemes.GetPreferences()->colors.GetValue(), L"WindowScheme/Colors!");
    schemes.GetPreferences()->imageMatColor.SetValue(L"255");

    schemes.ReleasePreferences();
    EXPECT_EQ(schemes.GetPreferences(), nullptr);
    EXPECT_EQ(attached.store.writes, (Writes{{kKeys[3], L"WindowScheme/PageMatColor!"},
                                             {kKeys[2], L"255"},
                                             {kKeys[1], L"WindowScheme/WindowBorderColor!"},
                                             {kKeys[0], L"WindowScheme/Colors!"}}));
    for (const wchar_t* key : kKeys) {
        EXPECT_FALSE(attached.registry.HasEntry(key));
        EXPECT_TRUE(attached.manager.GetDynamicSignature(key) == runtime_type<void>::signature);
    }
    schemes.ReleasePreferences();
    EXPECT_EQ(attached.store.writes.size(), 4u);
}

TEST(WindowSchemeManagerTest, ReleasedWithoutAStoreWritesNothing) {
    CPrivatePrfMgr manager;
    g_pPrefManagerOverride.store(&manager);
    {
        WindowPainter::WindowSchemeManager schemes;
        schemes.ReleasePreferences();
        EXPECT_TRUE(manager.GetDynamicSignature(kKeys[0]) == runtime_type<void>::signature);
    }
    g_pPrefManagerOverride.store(nullptr);
}

// A host's manager: only its release is looked at.
struct HostSchemes final : WindowPainter::IWindowSchemeManager {
    const Framework::Theme::ThemeProps& GetThemeProps() override { return props; }
    const Framework::Theme::ARGB* GetPalette() override { return nullptr; }
    const wchar_t* GetCSS() override { return L"host"; }
    const wchar_t* GetXAML() override { return L"host"; }
    std::vector<WexoStringW> GetSchemeNames() override { return {}; }
    WexoStringW GetCurrentScheme() override { return L"host"; }
    bool GetSchemeFlag(const WexoStringW&) override { return false; }
    bool SetScheme(const WexoStringW&) override { return false; }
    void SetWindowBorderColor(const WexoStringW&) override {}
    void SetImageMatColor(const WexoStringW&) override {}
    void SetPageMatColor(const WexoStringW&) override {}
    void LoadFromPreferences() override {}
    void ReleasePreferences() override { ++releases; }
    Framework::Theme::ThemeProps props;
    int releases = 0;
};

TEST(WindowSchemeManagerTest, WindowPainterSchemeFollowsTheHostsManager) {
    ASSERT_EQ(g_pWindowScheme.load(), nullptr);
    WindowPainter::IWindowSchemeManager& own = WindowPainter::Schemes();
    EXPECT_EQ(&WindowPainter::Schemes(), &own);
    EXPECT_EQ(&WindowPainterScheme(), &own);
    HostSchemes host;
    g_pWindowScheme.store(&host);
    EXPECT_EQ(&WindowPainterScheme(), &host);
    WindowPainterScheme().ReleasePreferences();
    EXPECT_EQ(host.releases, 1);
    EXPECT_NE(static_cast<WindowPainter::WindowSchemeManager&>(own).GetPreferences(), nullptr);
    g_pWindowScheme.store(nullptr);
    EXPECT_EQ(&WindowPainterScheme(), &own);
}

}  // namespace
