/*
 * Keeps the active scheme as a working copy of one registry entry and lays the user's colour
 * settings over it. Activate replaces the table, palette and texts together and so wipes earlier
 * overrides; that is why the mat and border colours are applied after it. The setters store the
 * preference first and then change the working copy. Free functions at the top choose between a
 * host's manager and the library's own one.
 */
#include "themes/schemes/window_scheme_manager.h"

#include <cstdint>

#include "foundation/strings/string_utils.h"
#include "themes/schemes/product_analytics.h"
#include "themes/schemes/scheme_registry.h"

using Framework::Theme::ARGB;
using Framework::Theme::SchemeRegistry;
using WexoPlatform::WexoStringW;

std::atomic<WindowPainter::IWindowSchemeManager*> g_pWindowScheme{nullptr};

WindowPainter::IWindowSchemeManager& WindowPainterScheme() {
    // The pointer is loaded once, so the test and the dereference see the same value. The acquire
    // load makes the host's construction visible if the pointer was stored with release order or
    // stronger.
    if (WindowPainter::IWindowSchemeManager* host = g_pWindowScheme.load(std::memory_order_acquire))
        return *host;
    return WindowPainter::Schemes();
}

namespace WindowPainter {

namespace {

// The usage event names the four grey and black schemes by a word, any other by its name.
WexoStringW ThemeWord(const WexoStringW& scheme) {
    static constexpr const wchar_t* words[][2] = {{L"Scheme_01_LightestGrey", L"light"},
                                                  {L"Scheme_02_MediumGrey", L"medium"},
                                                  {L"Scheme_03_DarkGrey", L"dark"},
                                                  {L"Scheme_04_Black", L"black"}};
    for (const auto& [name, word] : words)
        if (scheme == name) return word;
    return scheme;
}

}  // namespace

IWindowSchemeManager& Schemes() {
    // Construction already loads the preferences, so the moment of the first call decides which
    // stored values are picked up.
    static WindowSchemeManager manager;
    return manager;
}

ARGB ColorFromSetting(const WexoStringW& text) {
    // Red sits in the low byte of a setting, so the shifts run the other way from ARGB's order.
    // 65280 is 0x0000FF00 and gives pure green; the top byte is dropped, so -1 gives white.
    const auto value = static_cast<uint32_t>(WexoUtils::String::IntFromString(text));
    return {255, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16)};
}

WindowSchemeManager::WindowSchemeManager() {
    // Fills the working copy before any preference exists. The preferences must then be made
    // before the load, because Read answers with defaults while prefs is null and the stored
    // choice would be ignored.
    Activate(0);
    prefs = std::make_unique<WindowSchemePrefs>();
    LoadFromPreferences();
}

WindowSchemeManager::~WindowSchemeManager() = default;

WexoStringW WindowSchemeManager::Read(PrefMember pref) const {
    if (prefs) return ((*prefs).*pref).GetValue();
    // Released: what a preference without a store answers, its default.
    return pref == &WindowSchemePrefs::colors ? kDefaultScheme : kDefaultColor;
}

void WindowSchemeManager::Write(PrefMember pref, const WexoStringW& value) {
    // After release the value is dropped silently, while callers still go on to update the working
    // copy.
    if (prefs) ((*prefs).*pref).SetValue(value);
}

// The index must lie within the registry; nothing here checks it. Assigning the table copies
// handles to shared records, which discards any recoloured frames.
void WindowSchemeManager::Activate(size_t entry) {
    const Framework::Theme::SchemeRegistryEntry& e = SchemeRegistry()[entry];
    themeProps = *e.props;
    palette = *e.palette;
    css = e.css;
    xaml = e.xaml;
}

const Framework::Theme::ThemeProps& WindowSchemeManager::GetThemeProps() { return themeProps; }

// Points into the manager's own array: the address survives a scheme change, the colours behind it
// do not.
const ARGB* WindowSchemeManager::GetPalette() { return palette.data(); }

const wchar_t* WindowSchemeManager::GetCSS() { return css; }

const wchar_t* WindowSchemeManager::GetXAML() { return xaml; }

std::vector<WexoStringW> WindowSchemeManager::GetSchemeNames() {
    std::vector<WexoStringW> names;
    for (const auto& entry : SchemeRegistry()) names.push_back(entry.name);
    return names;
}

WexoStringW WindowSchemeManager::GetCurrentScheme() { return Read(&WindowSchemePrefs::colors); }

bool WindowSchemeManager::GetSchemeFlag(const WexoStringW& name) {
    const auto* entry = Framework::Theme::FindScheme(name);
    return entry ? entry->flag : true;
}

bool WindowSchemeManager::SetScheme(const WexoStringW& name) {
    // The lookup comes before any change, so an unknown name leaves scheme, preferences and events
    // untouched.
    const auto* entry = Framework::Theme::FindScheme(name);
    if (!entry) return false;
    Activate(static_cast<size_t>(entry - SchemeRegistry().data()));
    Write(&WindowSchemePrefs::colors, entry->name);
    // The process has one manager of its own, this one: reset its border colour.
    SetWindowBorderColor(kDefaultColor);
    // The default was just stored, so this normally returns at once; the fresh table from Activate
    // is what removed the old border colour. Mat colours are not reapplied here.
    ApplyWindowBorderColor(Read(&WindowSchemePrefs::windowBorderColor));

    static const WexoStringW property(L"ui.theme");
    ProductAnalytics::EventProperties properties;
    // The word comes from the stored name, not from entry: after release this reports "light"
    // whichever scheme was activated.
    properties.emplace(property, ThemeWord(GetCurrentScheme()));
    ProductAnalytics::GetInstance().TrackEvent(L"ui.appearance-changed", properties);
    return true;
}

void WindowSchemeManager::SetWindowBorderColor(const WexoStringW& color) {
    Write(&WindowSchemePrefs::windowBorderColor, color);
    ApplyWindowBorderColor(color);
}

void WindowSchemeManager::SetImageMatColor(const WexoStringW& color) {
    // Storing comes first because ApplyMatColor takes the colour from the preference. Once
    // released it reads the default there and leaves the palette alone.
    Write(&WindowSchemePrefs::imageMatColor, color);
    ApplyMatColor(&WindowSchemePrefs::imageMatColor,
                  static_cast<size_t>(Framework::Theme::PaletteEntry::ImageMat));
}

void WindowSchemeManager::SetPageMatColor(const WexoStringW& color) {
    Write(&WindowSchemePrefs::pageMatColor, color);
    ApplyMatColor(&WindowSchemePrefs::pageMatColor,
                  static_cast<size_t>(Framework::Theme::PaletteEntry::PageMat));
}

void WindowSchemeManager::ApplyMatColor(PrefMember pref, size_t index) {
    const WexoStringW color = Read(pref);
    // The default text does not restore the scheme's own colour; that returns with the next
    // Activate.
    if (color != kDefaultColor) palette[index] = ColorFromSetting(color);
}

void WindowSchemeManager::LoadFromPreferences() {
    const WexoStringW name = Read(&WindowSchemePrefs::colors);
    // Both branches activate before the overrides below, so repeated loads start from registry
    // colours and do not pile up.
    if (const auto* entry = Framework::Theme::FindScheme(name)) {
        Activate(static_cast<size_t>(entry - SchemeRegistry().data()));
    } else {
        Activate(0);
        Write(&WindowSchemePrefs::colors, SchemeRegistry()[0].name);
    }
    ApplyMatColor(&WindowSchemePrefs::imageMatColor,
                  static_cast<size_t>(Framework::Theme::PaletteEntry::ImageMat));
    ApplyMatColor(&WindowSchemePrefs::pageMatColor,
                  static_cast<size_t>(Framework::Theme::PaletteEntry::PageMat));
    ApplyWindowBorderColor(Read(&WindowSchemePrefs::windowBorderColor));
}

// Recolours private copies of the three frame rows: face in the colour, border and disabled
// text in a grey, other text and the normal caption buttons in an ink that contrasts with it.
void WindowSchemeManager::ApplyWindowBorderColor(const WexoStringW& color) {
    using namespace Framework::Theme;
    if (color == kDefaultColor) return;
    const ARGB face = ColorFromSetting(color);
    // The weights add up to 1, so a grey keeps its own value. Grey 128 comes out just under 128.0
    // through rounding and counts as dark; regrouping the sum could flip it. Pure red gives 76.5
    // (dark), pure green 150.45 (light).
    const double luminance = (0.59 * face.g + 0.3 * face.r) + 0.11 * face.b;
    const bool dark = luminance < 128.0;
    const ARGB ink = dark ? ARGB{255, 255, 255, 255} : ARGB{255, 0, 0, 0};
    const ARGB grey = dark ? ARGB{255, 0xD2, 0xD2, 0xD2} : ARGB{255, 0x78, 0x78, 0x78};
    for (ThemeRow row : {ThemeRow::MainFrame, ThemeRow::ViewFrame, ThemeRow::DialogFrame}) {
        for (uint32_t state = 0; state < kStateCount; ++state) {
            // Puts a private record into the cell in place of the registry's, so other users of
            // the scheme keep their colours. A later colour reuses that copy.
            FrameProps_* frame = MakeWritable<FrameProps_>(themeProps(row, state));
            if (!frame) continue;
            frame->face = face;
            frame->border = grey;
            frame->text = state & Disabled ? grey : ink;
            // The frame has to be private before its button handle is replaced. Only button 0
            // changes, and it takes the ink even in a disabled frame.
            if (ControlProps_* button = MakeWritable<ControlProps_>(frame->frameButton[0]))
                button->text = ink;
        }
    }
}

void WindowSchemeManager::ReleasePreferences() { prefs.reset(); }

}  // namespace WindowPainter
