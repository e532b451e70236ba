// The colour-scheme manager: the interface the host may implement and hand over, the library's
// own manager with its four "WindowScheme" preferences, and the choice between the two.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "prefs/app_pref_object.h"
#include "themes/schemes/theme_palette.h"
#include "themes/tables/theme_props.h"

namespace WindowPainter {

struct WEXO_EXPORT IWindowSchemeManager {
    virtual const Framework::Theme::ThemeProps& GetThemeProps() = 0;
    // The 40 colours of the active palette.
    virtual const Framework::Theme::ARGB* GetPalette() = 0;
    virtual const wchar_t* GetCSS() = 0;
    virtual const wchar_t* GetXAML() = 0;
    virtual std::vector<WexoPlatform::WexoStringW> GetSchemeNames() = 0;
    virtual WexoPlatform::WexoStringW GetCurrentScheme() = 0;
    virtual bool GetSchemeFlag(const WexoPlatform::WexoStringW& name) = 0;
    virtual bool SetScheme(const WexoPlatform::WexoStringW& name) = 0;
    virtual void SetWindowBorderColor(const WexoPlatform::WexoStringW& color) = 0;
    virtual void SetImageMatColor(const WexoPlatform::WexoStringW& color) = 0;
    virtual void SetPageMatColor(const WexoPlatform::WexoStringW& color) = 0;
    virtual void LoadFromPreferences() = 0;
    // Destroys the manager's preference objects; called once before the host unloads.
    virtual void ReleasePreferences() = 0;

protected:
    ~IWindowSchemeManager() = default;
};

inline constexpr const wchar_t* kDefaultScheme = L"Scheme_01_LightestGrey";
// A colour setting holds this text or a decimal 0x00BBGGRR.
inline constexpr const wchar_t* kDefaultColor = L"default";

// The scheme choice and three colour settings, made in this order and destroyed in reverse.
struct WindowSchemePrefs {
    using Pref = CAppPrefObject<WexoPlatform::WexoStringW>;
    Pref colors{L"Colors", kDefaultScheme};
    Pref windowBorderColor{L"WindowBorderColor", kDefaultColor};
    Pref imageMatColor{L"ImageMatColor", kDefaultColor};
    Pref pageMatColor{L"PageMatColor", kDefaultColor};
};

// The library's own manager: a copy of the active scheme's table (sharing the registry's
// records until a frame is recoloured), palette and texts. After ReleasePreferences the
// operations that use the preferences read their defaults and write nothing.
class WEXO_EXPORT WindowSchemeManager final : public IWindowSchemeManager {
public:
    // Starts from the registry's first scheme, then loads the preferences.
    WindowSchemeManager();
    WindowSchemeManager(const WindowSchemeManager&) = delete;
    WindowSchemeManager& operator=(const WindowSchemeManager&) = delete;
    ~WindowSchemeManager();

    const Framework::Theme::ThemeProps& GetThemeProps() override;
    const Framework::Theme::ARGB* GetPalette() override;
    const wchar_t* GetCSS() override;
    const wchar_t* GetXAML() override;
    std::vector<WexoPlatform::WexoStringW> GetSchemeNames() override;
    // The "Colors" preference, not necessarily the active scheme.
    WexoPlatform::WexoStringW GetCurrentScheme() override;
    // True for a name the registry does not hold.
    bool GetSchemeFlag(const WexoPlatform::WexoStringW& name) override;
    // Activates the scheme, resets the border colour and reports "ui.appearance-changed";
    // false with nothing changed for an unknown name.
    bool SetScheme(const WexoPlatform::WexoStringW& name) override;
    void SetWindowBorderColor(const WexoPlatform::WexoStringW& color) override;
    void SetImageMatColor(const WexoPlatform::WexoStringW& color) override;
    void SetPageMatColor(const WexoPlatform::WexoStringW& color) override;
    // An unknown stored scheme name activates the first scheme and is replaced by its name.
    void LoadFromPreferences() override;
    // PageMatColor first, Colors last; a second call does nothing.
    void ReleasePreferences() override;

    // Null once released.
    WindowSchemePrefs* GetPreferences() const noexcept { return prefs.get(); }

private:
    using PrefMember = WindowSchemePrefs::Pref WindowSchemePrefs::*;
    WexoPlatform::WexoStringW Read(PrefMember pref) const;
    void Write(PrefMember pref, const WexoPlatform::WexoStringW& value);
    void Activate(size_t entry);
    void ApplyWindowBorderColor(const WexoPlatform::WexoStringW& color);
    void ApplyMatColor(PrefMember pref, size_t index);

    Framework::Theme::ThemeProps themeProps;
    Framework::Theme::ThemePalette palette{};
    WexoPlatform::WexoStringW css;
    WexoPlatform::WexoStringW xaml;
    std::unique_ptr<WindowSchemePrefs> prefs;
};

// A colour setting's colour: the text read as _wtoi reads it (saturating), as 0x00BBGGRR, opaque.
WEXO_EXPORT Framework::Theme::ARGB ColorFromSetting(const WexoPlatform::WexoStringW& text);

// The library's own manager, made on the first call and destroyed at exit.
WEXO_EXPORT IWindowSchemeManager& Schemes();

}  // namespace WindowPainter

// The host's manager, handed over by InitializeInterop; empty until then.
WEXO_EXPORT extern std::atomic<WindowPainter::IWindowSchemeManager*> g_pWindowScheme;

// The host's manager when one was handed over, else the library's own.
WEXO_EXPORT WindowPainter::IWindowSchemeManager& WindowPainterScheme();
