// A host's colour-scheme manager for tests: it answers the name, table and texts the test gives
// it and counts ReleasePreferences. HostSchemes hands one over as the host's while in scope.
#pragma once

#include <string>
#include <vector>

#include "themes/schemes/window_scheme_manager.h"

namespace WexoTest {

struct FakeSchemeManager final : WindowPainter::IWindowSchemeManager {
    const Framework::Theme::ThemeProps& GetThemeProps() override { return props; }
    const Framework::Theme::ARGB* GetPalette() override { return nullptr; }
    const wchar_t* GetCSS() override { return css.c_str(); }
    const wchar_t* GetXAML() override { return xaml.c_str(); }
    std::vector<WexoPlatform::WexoStringW> GetSchemeNames() override { return {}; }
    WexoPlatform::WexoStringW GetCurrentScheme() override { return name.c_str(); }
    bool GetSchemeFlag(const WexoPlatform::WexoStringW&) override { return false; }
    bool SetScheme(const WexoPlatform::WexoStringW&) override { return false; }
    void SetWindowBorderColor(const WexoPlatform::WexoStringW&) override {}
    void SetImageMatColor(const WexoPlatform::WexoStringW&) override {}
    void SetPageMatColor(const WexoPlatform::WexoStringW&) override {}
    void LoadFromPreferences() override {}
    void ReleasePreferences() override { ++releases; }

    Framework::Theme::ThemeProps props;
    std::wstring name = L"host";
    std::wstring css = L"host";
    std::wstring xaml = L"host";
    int releases = 0;
};

// Installs the manager as the host's (g_pWindowScheme) and empties the pointer again.
class HostSchemes {
public:
    explicit HostSchemes(WindowPainter::IWindowSchemeManager& manager) {
        g_pWindowScheme.store(&manager);
    }
    ~HostSchemes() { g_pWindowScheme.store(nullptr); }
    HostSchemes(const HostSchemes&) = delete;
    HostSchemes& operator=(const HostSchemes&) = delete;
};

}  // namespace WexoTest
