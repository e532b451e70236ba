/*
 * Runs the scheme manager against an in-memory preference store, a recorder for usage events and
 * the built-in registry. Helper objects install themselves in process-wide pointers when
 * constructed and clear them when destroyed, so they are made before the manager under test and
 * outlive it. The tests then act through the setters and compare the working table, palette, store
 * writes and events with the registry, whose own records must stay unchanged. Much of this
 * compares record addresses, which tells a shared record from a private copy.
 */
#include "themes/schemes/window_scheme_manager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fake_scheme_manager.h"
#include "tests/memory_pref_store.h"
#include "themes/schemes/product_analytics.h"
#include "themes/schemes/scheme_registry.h"

using Framework::Theme::SchemeRegistryEntry;
using WexoPlatform::WexoStringW;
using WexoUtils::BindRepeating;
using WexoUtils::Subscription;
using WexoUtils::Unretained;

namespace {

using Writes = std::vector<std::pair<std::wstring, std::wstring>>;

// In the member order of WindowSchemePrefs. Tests index this array, 0 for the scheme name up to 3
// for the page mat, and also compare whole call sequences with it.
const wchar_t* const kKeys[] = {L"WindowScheme/Colors", L"WindowScheme/WindowBorderColor",
                                L"WindowScheme/ImageMatColor", L"WindowScheme/PageMatColor"};

// A preference manager of the test's own with a store attached.
struct Attached {
    // The override is published before any scheme manager exists, so preferences made later
    // register with this manager and not with the process's usual one.
    Attached() {
        manager.PostConstruct();
        g_pPrefManagerOverride.store(&manager);
        manager.Attach(registry);
    }
    // Detaching happens in the body, while the registry and store are still alive; the members are
    // destroyed only afterwards.
    ~Attached() {
        manager.Detach();
        g_pPrefManagerOverride.store(nullptr);
    }
    // Declaration order matters: the registry is built from the store and defaults, and the
    // manager, declared last, is destroyed before all of them.
    WexoTest::MemoryPrefStore store;
    WexoTest::MemoryDefaultTexts defaults;
    WexoPref::PrefRegistry registry{store, defaults};
    CPrivatePrfMgr manager;
};

struct Recorder {
    // Appends the key bound into the callback, so the list shows both which preference was
    // announced and in what order.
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

    // Declared before the subscriptions, so those are destroyed first and the unretained pointer
    // in their callbacks never outlives the recorder.
    Recorder recorder;
    std::vector<Subscription> subscriptions;
    for (const wchar_t* key : kKeys)
        subscriptions.push_back(attached.manager.Subscribe(
            BindRepeating(&Recorder::Hit, Unretained(&recorder), WexoStringW(key)), key));
    attached.manager.Reload();  // broadcasts every key in the order the objects were made
    EXPECT_EQ(recorder.calls, std::vector<std::wstring>(std::begin(kKeys), std::end(kKeys)));
}

TEST(WindowSchemeManagerTest, ReleasePreferencesRemovesThemInReverseOrder) {
    Attached attached;
    // Gives each key a value that names it, so a later write can be traced to its preference. For
    // Colors the text is no registered scheme, which sends the constructor to its fallback.
    for (const wchar_t* key : kKeys) attached.store.values[key] = std::wstring(key) + L"!";
    WindowPainter::WindowSchemeManager schemes;
    EXPECT_EQ(schemes.GetPreferences()->colors.GetValue(), L"Scheme_01_LightestGrey");
    // Changes the preference object directly. The expected list below has exactly four writes, so
    // neither this call nor the name fallback adds one of its own: values reach the store as the
    // objects are destroyed.
    schemes.GetPreferences()->imageMatColor.SetValue(L"255");

    schemes.ReleasePreferences();
    EXPECT_EQ(schemes.GetPreferences(), nullptr);
    // The unknown scheme name was replaced by the first scheme's.
    EXPECT_EQ(attached.store.writes, (Writes{{kKeys[3], L"WindowScheme/PageMatColor!"},
                                             {kKeys[2], L"255"},
                                             {kKeys[1], L"WindowScheme/WindowBorderColor!"},
                                             {kKeys[0], L"Scheme_01_LightestGrey"}}));
    // Destroying a preference must also remove its registry entry and its type registration; a
    // void signature means that no type is known for the key.
    for (const wchar_t* key : kKeys) {
        EXPECT_FALSE(attached.registry.HasEntry(key));
        EXPECT_TRUE(attached.manager.GetDynamicSignature(key) == runtime_type<void>::signature);
    }
    schemes.ReleasePreferences();
    // Still the four writes of the first release.
    EXPECT_EQ(attached.store.writes.size(), 4u);
}

TEST(WindowSchemeManagerTest, ReleasedWithoutAStoreWritesNothing) {
    // Neither PostConstruct nor Attach is called, so preferences register with a manager that has
    // no store behind it.
    CPrivatePrfMgr manager;
    g_pPrefManagerOverride.store(&manager);
    {
        // The inner block destroys the scheme manager before the override pointer is cleared.
        WindowPainter::WindowSchemeManager schemes;
        schemes.ReleasePreferences();
        EXPECT_TRUE(manager.GetDynamicSignature(kKeys[0]) == runtime_type<void>::signature);
    }
    g_pPrefManagerOverride.store(nullptr);
}

TEST(WindowSchemeManagerTest, WindowPainterSchemeFollowsTheHostsManager) {
    // The rest relies on no earlier test having left a host installed, otherwise the own manager
    // would not be the one returned.
    ASSERT_EQ(g_pWindowScheme.load(), nullptr);
    WindowPainter::IWindowSchemeManager& own = WindowPainter::Schemes();
    EXPECT_EQ(&WindowPainter::Schemes(), &own);
    EXPECT_EQ(&WindowPainterScheme(), &own);
    WexoTest::FakeSchemeManager host;
    g_pWindowScheme.store(&host);
    EXPECT_EQ(&WindowPainterScheme(), &host);
    // The call has to reach the host alone: its counter goes to 1 while the library's own manager
    // keeps its preferences.
    WindowPainterScheme().ReleasePreferences();
    EXPECT_EQ(host.releases, 1);
    // The interface has no access to the preferences, hence the downcast; it holds because Schemes
    // returns a WindowSchemeManager.
    EXPECT_NE(static_cast<WindowPainter::WindowSchemeManager&>(own).GetPreferences(), nullptr);
    // Cleared while the host is still in scope, so the global does not point to a dead object in
    // later tests.
    g_pWindowScheme.store(nullptr);
    EXPECT_EQ(&WindowPainterScheme(), &own);
}

using Framework::Theme::ARGB;
using Framework::Theme::FrameProps_;
using Framework::Theme::SchemeRegistry;
using Framework::Theme::ThemeProps;
using Framework::Theme::ThemeRow;

// Records the usage events while installed.
struct RecordingAnalytics final : ProductAnalytics::IProductAnalyticsCore {
    RecordingAnalytics() { g_pProductAnalytics.store(this); }
    ~RecordingAnalytics() { g_pProductAnalytics.store(nullptr); }
    void TrackEvent(const WexoPlatform::WexoStringViewT<wchar_t>& name,
                    const ProductAnalytics::EventProperties& properties) override {
        // Copies names and values into standard strings, so an event can be examined after the
        // call's arguments are gone.
        std::map<std::wstring, std::wstring> texts;
        for (const auto& [key, value] : properties)
            texts[key.ToString().GetString()] = value.GetString();
        events.emplace_back(name.ToString().GetString(), texts);
    }
    std::vector<std::pair<std::wstring, std::map<std::wstring, std::wstring>>> events;
};

// Both lookups use at, so a missing event or property throws and fails the test instead of reading
// past the end.
std::wstring Theme(const RecordingAnalytics& analytics, size_t i) {
    return analytics.events.at(i).second.at(L"ui.theme");
}

const ThemeProps& RegistryTable(size_t entry) { return *SchemeRegistry()[entry].props; }

constexpr ThemeRow kFrameRows[] = {ThemeRow::MainFrame, ThemeRow::ViewFrame, ThemeRow::DialogFrame};

// The cast is unchecked: pass only a row that holds FrameProps_ records, such as those in
// kFrameRows. The reference is to the table's own record, so its address shows whether the record
// is shared.
const FrameProps_& Frame(const ThemeProps& table, ThemeRow row, uint32_t state) {
    return static_cast<const FrameProps_&>(*table(row, state));
}

// A manager with a store attached, and the events it reports.
struct Fixture {
    // The order is needed: the manager's constructor already reads preferences, and being last it
    // is destroyed while the store and recorder are still installed.
    Attached attached;
    RecordingAnalytics analytics;
    WindowPainter::WindowSchemeManager schemes;
};

TEST(WindowSchemeManagerTest, StartsWithTheFirstSchemeAndListsTheRegistry) {
    Fixture f;
    const ThemeProps& first = RegistryTable(0);
    // Compares the handles, not the colours: at startup with default settings the working table
    // must share the registry's records, with no copies made.
    for (size_t row = 0; row < Framework::Theme::kRowCount; ++row)
        for (uint32_t s = 0; s < Framework::Theme::kStateCount; ++s)
            ASSERT_EQ(f.schemes.GetThemeProps()(ThemeRow(row), s), first(ThemeRow(row), s));
    EXPECT_EQ(f.schemes.GetPalette()[0], (ARGB{255, 0xF4, 0xF4, 0xF4}));
    EXPECT_EQ(f.schemes.GetXAML(), SchemeRegistry()[0].xaml.GetString());
    EXPECT_EQ(f.schemes.GetCSS(), SchemeRegistry()[0].css.GetString());
    const std::vector<WexoStringW> names = f.schemes.GetSchemeNames();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], L"Scheme_01_LightestGrey");
    EXPECT_EQ(names[6], L"Scheme_09_LightestestGrey");
    EXPECT_EQ(f.schemes.GetCurrentScheme(), L"Scheme_01_LightestGrey");
    // Loading at construction is not a change by the user, so it reports nothing.
    EXPECT_TRUE(f.analytics.events.empty());
}

TEST(WindowSchemeManagerTest, ColourSettingsAsText) {
    const ARGB white{255, 255, 255, 255}, black{255, 0, 0, 0};
    const ARGB light{255, 0xD2, 0xD2, 0xD2}, dark{255, 0x78, 0x78, 0x78};
    // Texts with the face they decode to and the ink and grey that follow. 8421504 is 0x808080 and
    // 8487297 is 0x818181, one step either side of the dark limit. 16777216 is 0x01000000, whose
    // only set bit lies in the ignored top byte, so it gives black.
    const struct {
        const wchar_t* text;
        ARGB face, ink, grey;
    } cases[] = {
        {L"Default", black, white, light},                 // not "default": no digits read as 0
        {L"8421504", {255, 128, 128, 128}, white, light},  // luminance just below 128
        {L"8487297", {255, 129, 129, 129}, black, dark},
        {L" +255", {255, 255, 0, 0}, white, light},  // red in the low byte
        {L"65280", {255, 0, 255, 0}, black, dark},
        {L"-1", {255, 255, 255, 255}, black, dark},  // the high byte is ignored
        {L"abc", black, white, light},
        {L"16777216", black, white, light},
        {L"99999999999", {255, 0xFF, 0xFF, 0xFF}, black, dark},  // saturates at INT_MAX
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WexoPlatform::WexoStringA(WexoStringW(c.text)).GetString());
        // A fresh manager per text keeps one case's recoloured frames out of the next.
        Fixture f;
        f.schemes.SetWindowBorderColor(c.text);
        // The preference keeps the text exactly as given, blanks and signs included; only the
        // applied colour is decoded.
        EXPECT_EQ(f.schemes.GetPreferences()->windowBorderColor.GetValue(), c.text);
        const ThemeProps& table = f.schemes.GetThemeProps();
        EXPECT_EQ(Frame(table, ThemeRow::MainFrame, 0).face, c.face);
        EXPECT_EQ(Frame(table, ThemeRow::MainFrame, 0).border, c.grey);
        EXPECT_EQ(Frame(table, ThemeRow::MainFrame, 0).text, c.ink);
        // State 16 has the Disabled bit, so the frame's text turns grey, while its normal caption
        // button below keeps the ink.
        EXPECT_EQ(Frame(table, ThemeRow::MainFrame, 16).text, c.grey);
        EXPECT_EQ(Frame(table, ThemeRow::MainFrame, 16).frameButton[0]->text, c.ink);
    }
    Fixture f;
    // The exact default text returns before any record is copied, so the cell still holds the
    // registry's handle.
    f.schemes.SetWindowBorderColor(L"default");
    EXPECT_EQ(f.schemes.GetThemeProps()(ThemeRow::MainFrame, 0),
              RegistryTable(0)(ThemeRow::MainFrame, 0));
}

TEST(WindowSchemeManagerTest, WindowBorderRecoloursPrivateCopiesOfTheFrameRows) {
    Fixture f;
    const ThemeProps& registry = RegistryTable(0);
    // Taken by value before recolouring, so that it can show later whether the registry's record
    // was written through.
    const ARGB registryFace = Frame(registry, ThemeRow::MainFrame, 0).face;
    f.schemes.SetWindowBorderColor(L"255");  // red: white ink, light grey
    const ThemeProps& table = f.schemes.GetThemeProps();
    // Collects addresses. Three rows of 32 states must give 96 different frames and 96 different
    // buttons, so no two cells share a copy.
    std::set<const void*> frames, buttons;
    for (ThemeRow row : kFrameRows) {
        for (uint32_t s = 0; s < Framework::Theme::kStateCount; ++s) {
            const FrameProps_& frame = Frame(table, row, s);
            const bool disabled = s & Framework::Theme::Disabled;
            EXPECT_EQ(frame.face, (ARGB{255, 255, 0, 0}));
            EXPECT_EQ(frame.border, (ARGB{255, 0xD2, 0xD2, 0xD2}));
            const ARGB grey{255, 0xD2, 0xD2, 0xD2}, white{255, 255, 255, 255};
            EXPECT_EQ(frame.text, disabled ? grey : white);
            EXPECT_EQ(frame.borderWidths, Frame(registry, row, s).borderWidths);
            EXPECT_EQ(frame.frameButton[0]->text, (ARGB{255, 255, 255, 255}));
            // In button 0 only the text differs from the registry; its face is untouched. Buttons
            // from 1 up are compared by handle and must still be the shared records.
            EXPECT_EQ(frame.frameButton[0]->face, Frame(registry, row, s).frameButton[0]->face);
            for (uint32_t b = 1; b < Framework::Theme::kStateCount; ++b)
                EXPECT_EQ(frame.frameButton[b], Frame(registry, row, s).frameButton[b]);
            frames.insert(&frame);
            buttons.insert(frame.frameButton[0].get());
        }
    }
    EXPECT_EQ(frames.size(), 96u);  // one private copy per cell
    EXPECT_EQ(buttons.size(), 96u);
    // A row outside the three recoloured ones keeps sharing its record with the registry.
    EXPECT_EQ(table(ThemeRow::IPMainFrame, 0), registry(ThemeRow::IPMainFrame, 0));
    EXPECT_EQ(Frame(registry, ThemeRow::MainFrame, 0).face, registryFace);

    // A second colour rewrites the same copies.
    f.schemes.SetWindowBorderColor(L"16777215");
    EXPECT_EQ(&Frame(table, ThemeRow::MainFrame, 0),
              *frames.find(&Frame(table, ThemeRow::MainFrame, 0)));
    // The table reference still shows the manager's live table, so gathering the addresses again
    // and finding the same set proves that the second colour made no new copies.
    std::set<const void*> again;
    for (ThemeRow row : kFrameRows)
        for (uint32_t s = 0; s < Framework::Theme::kStateCount; ++s)
            again.insert(&Frame(table, row, s));
    EXPECT_EQ(again, frames);
    // 16777215 is 0xFFFFFF, a light face, so the ink switches from white to black.
    EXPECT_EQ(Frame(table, ThemeRow::ViewFrame, 3).text, (ARGB{255, 0, 0, 0}));
    // Compares with the face saved from MainFrame state 0, so it also relies on the first scheme
    // using one face for both cells.
    EXPECT_EQ(Frame(registry, ThemeRow::ViewFrame, 3).face, registryFace);
}

TEST(WindowSchemeManagerTest, SetSchemeActivatesResetsTheBorderAndReports) {
    Fixture f;
    f.schemes.SetWindowBorderColor(L"255");
    // Choosing the active scheme again is not skipped: it replaces the recoloured frames with the
    // shared records, resets the border preference and reports an event.
    ASSERT_TRUE(f.schemes.SetScheme(L"Scheme_01_LightestGrey"));  // the active one
    EXPECT_EQ(f.schemes.GetThemeProps()(ThemeRow::MainFrame, 0),
              RegistryTable(0)(ThemeRow::MainFrame, 0));
    EXPECT_EQ(f.schemes.GetPreferences()->windowBorderColor.GetValue(), L"default");
    ASSERT_EQ(f.analytics.events.size(), 1u);
    EXPECT_EQ(f.analytics.events[0].first, L"ui.appearance-changed");
    EXPECT_EQ(f.analytics.events[0].second.size(), 1u);
    EXPECT_EQ(Theme(f.analytics, 0), L"light");

    // In registry order. The last three schemes have no short word, so their full names are
    // reported.
    const wchar_t* const words[] = {L"light",
                                    L"medium",
                                    L"dark",
                                    L"black",
                                    L"Scheme_05_Green",
                                    L"Scheme_06_Pink",
                                    L"Scheme_09_LightestestGrey"};
    // The call above already produced event 0, so the scheme at position i is reported as event i
    // + 1.
    for (size_t i = 0; i < SchemeRegistry().size(); ++i) {
        const SchemeRegistryEntry& entry = SchemeRegistry()[i];
        ASSERT_TRUE(f.schemes.SetScheme(entry.name));
        EXPECT_EQ(f.schemes.GetCurrentScheme(), entry.name);
        EXPECT_EQ(Theme(f.analytics, i + 1), words[i]);
        EXPECT_EQ(f.schemes.GetThemeProps()(ThemeRow::TabStrip, 9),
                  (*entry.props)(ThemeRow::TabStrip, 9));
        // Position 25 is the Text colour, used as a sample of the palette.
        EXPECT_EQ(f.schemes.GetPalette()[25], (*entry.palette)[25]);
        EXPECT_EQ(f.schemes.GetXAML(), entry.xaml.GetString());
    }

    // An unknown name changes nothing and reports nothing.
    const wchar_t* css = f.schemes.GetCSS();
    // A different case, a trailing blank and an empty name all fail, so the lookup needs an exact
    // match.
    for (const wchar_t* name : {L"scheme_01_lightestgrey", L"Scheme_01_LightestGrey ", L""})
        EXPECT_FALSE(f.schemes.SetScheme(name));
    // One event from the first call and seven from the loop; the rejected names added none.
    EXPECT_EQ(f.analytics.events.size(), 8u);
    // Compares addresses: the text still lies in the same buffer as before the rejected calls.
    EXPECT_EQ(f.schemes.GetCSS(), css);
    EXPECT_EQ(f.schemes.GetCurrentScheme(), L"Scheme_09_LightestestGrey");
}

// The table slot of a virtual operation: under the Itanium C++ ABI that g++ and clang follow here,
// a pointer to a virtual member holds one more than the byte offset of its table entry.
template <class Member>
std::ptrdiff_t SlotOf(Member member) {
    // Mirrors the two words of such a member pointer: the encoded table offset and the adjustment
    // of the object pointer.
    struct {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof(member) == sizeof(rep));
    // Copies the bytes, as the language offers no conversion from a member pointer to an integer.
    // The size check above stops the build where the layout has another size.
    std::memcpy(&rep, &member, sizeof rep);
    // With 8-byte pointers the fourth entry lies at offset 24 and is held as 25, so (25 - 1) / 8
    // gives slot 3.
    return (rep.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// A host's service laid out by its own declaration is called at its fourth operation.
// (RecordingAnalytics implements only that one: the others need no body of the host's.)
TEST(WindowSchemeManagerTest, TheUsageEventIsTheServicesFourthOperation) {
    // Slots count from zero, so 3 is the fourth operation. Adding or moving a virtual function
    // ahead of it would break hosts built against the old layout.
    EXPECT_EQ(SlotOf(&ProductAnalytics::IProductAnalyticsCore::TrackEvent), 3);
}

TEST(WindowSchemeManagerTest, MatColoursOverrideTheActivePaletteOnly) {
    Fixture f;
    const auto imageMat = static_cast<size_t>(Framework::Theme::PaletteEntry::ImageMat);
    const auto pageMat = static_cast<size_t>(Framework::Theme::PaletteEntry::PageMat);
    // Copied before the change, since the registry's palette must still hold this value
    // afterwards.
    const ARGB ownImageMat = (*SchemeRegistry()[0].palette)[imageMat];
    f.schemes.SetImageMatColor(L"255");
    f.schemes.SetPageMatColor(L"65280");
    EXPECT_EQ(f.schemes.GetPalette()[imageMat], (ARGB{255, 255, 0, 0}));
    EXPECT_EQ(f.schemes.GetPalette()[pageMat], (ARGB{255, 0, 255, 0}));
    EXPECT_EQ((*SchemeRegistry()[0].palette)[imageMat], ownImageMat);
    f.schemes.SetImageMatColor(L"default");  // keeps the custom colour until activation
    EXPECT_EQ(f.schemes.GetPalette()[imageMat], (ARGB{255, 255, 0, 0}));
    EXPECT_EQ(f.schemes.GetPreferences()->imageMatColor.GetValue(), L"default");
    // Activation copies the whole palette, so both mats return to the scheme's colours although
    // the page mat's setting is still 65280.
    f.schemes.SetScheme(L"Scheme_01_LightestGrey");
    EXPECT_EQ(f.schemes.GetPalette()[imageMat], ownImageMat);
    EXPECT_EQ(f.schemes.GetPalette()[pageMat], (*SchemeRegistry()[0].palette)[pageMat]);
    f.schemes.LoadFromPreferences();  // PageMatColor is still stored
    EXPECT_EQ(f.schemes.GetPalette()[pageMat], (ARGB{255, 0, 255, 0}));
}

TEST(WindowSchemeManagerTest, LoadFromPreferences) {
    {
        Attached attached;
        // The store is filled before the manager is made, because the constructor does the loading
        // being tested.
        attached.store.values[kKeys[0]] = L"Scheme_04_Black";
        // "0" is a real colour, black, and not the default, so the frames are recoloured.
        attached.store.values[kKeys[1]] = L"0";
        attached.store.values[kKeys[2]] = L"255";
        WindowPainter::WindowSchemeManager schemes;
        // Scheme_04_Black stands at position 3 of the registry.
        EXPECT_EQ(schemes.GetXAML(), SchemeRegistry()[3].xaml.GetString());
        EXPECT_EQ(schemes.GetPalette()[31], (ARGB{255, 255, 0, 0}));
        EXPECT_EQ(Frame(schemes.GetThemeProps(), ThemeRow::DialogFrame, 0).face,
                  (ARGB{255, 0, 0, 0}));
        // The stored name is known, so loading has nothing to replace and writes nothing back.
        EXPECT_TRUE(attached.store.writes.empty());
    }
    // Made only after the block above has closed, as both helpers use the same override pointer
    // and the first clears it on destruction.
    Attached attached;
    attached.store.values[kKeys[0]] = L"Scheme_07_Missing";
    WindowPainter::WindowSchemeManager schemes;
    EXPECT_EQ(schemes.GetXAML(), SchemeRegistry()[0].xaml.GetString());
    EXPECT_EQ(schemes.GetCurrentScheme(), L"Scheme_01_LightestGrey");
    EXPECT_EQ(schemes.GetPreferences()->colors.GetValue(), L"Scheme_01_LightestGrey");
}

TEST(WindowSchemeManagerTest, FlagsFollowTheRegistry) {
    Fixture f;
    // In registry order: false for the first four schemes, true for the last three.
    const bool flags[] = {false, false, false, false, true, true, true};
    for (size_t i = 0; i < SchemeRegistry().size(); ++i)
        EXPECT_EQ(f.schemes.GetSchemeFlag(SchemeRegistry()[i].name), flags[i]) << i;
    // Differs from a registered name only in case. That scheme's own flag is false, so true shows
    // that the name was treated as unknown.
    EXPECT_TRUE(f.schemes.GetSchemeFlag(L"Scheme_04_black"));
    EXPECT_TRUE(f.schemes.GetSchemeFlag(L""));
}

TEST(WindowSchemeManagerTest, AfterReleaseTheDefaultsAnswerAndNothingIsWritten) {
    Fixture f;
    f.schemes.SetScheme(L"Scheme_03_DarkGrey");
    f.schemes.ReleasePreferences();
    f.schemes.ReleasePreferences();
    // Counted after the release, whose own writes are expected; from here on the number must not
    // grow.
    const size_t writes = f.attached.store.writes.size();
    EXPECT_EQ(f.schemes.GetCurrentScheme(), L"Scheme_01_LightestGrey");
    // Activation works without preferences; only storing the name is skipped.
    EXPECT_TRUE(f.schemes.SetScheme(L"Scheme_04_Black"));
    EXPECT_EQ(f.schemes.GetXAML(), SchemeRegistry()[3].xaml.GetString());
    EXPECT_EQ(Theme(f.analytics, 1), L"light");  // the default name, as with no store
    f.schemes.SetWindowBorderColor(L"255");      // applied, not stored
    EXPECT_EQ(Frame(f.schemes.GetThemeProps(), ThemeRow::MainFrame, 0).face,
              (ARGB{255, 255, 0, 0}));
    // The write is dropped and the colour is then read back as the default, so the palette keeps
    // the scheme's mat. The border setter differs: it applies the text it was given.
    f.schemes.SetImageMatColor(L"255");  // reads back "default"
    EXPECT_EQ(f.schemes.GetPalette()[31], (*SchemeRegistry()[3].palette)[31]);
    // With no stored name to read, the default name is used, so this leaves Scheme_04_Black for
    // the first scheme.
    f.schemes.LoadFromPreferences();
    EXPECT_EQ(f.schemes.GetXAML(), SchemeRegistry()[0].xaml.GetString());
    EXPECT_EQ(f.schemes.GetSchemeNames().size(), 7u);
    EXPECT_EQ(f.attached.store.writes.size(), writes);
}

TEST(WindowSchemeManagerTest, AStoreThatLacksAKeyStopsTheOperation) {
    Fixture f;
    // Removes the entry behind the preference object's back, so its next access fails.
    f.attached.registry.GetEntries().erase(kKeys[0]);
    EXPECT_THROW(f.schemes.GetCurrentScheme(), WexoPref::PrefNotFound);
    // The exception leaves SetScheme before the event is sent, so the recorder stays empty.
    EXPECT_THROW(f.schemes.SetScheme(L"Scheme_02_MediumGrey"), WexoPref::PrefNotFound);
    EXPECT_TRUE(f.analytics.events.empty());
}

}  // namespace
