#include "themes/schemes/window_scheme_manager.h"

using WexoPlatform::WexoStringW;

std::atomic<WindowPainter::IWindowSchemeManager*> g_pWindowScheme{nullptr};

WindowPainter::IWindowSchemeManager& WindowPainterScheme() {
    if (WindowPainter::IWindowSchemeManager* host = g_pWindowScheme.load(std::memory_order_acquire))
        return *host;
    return WindowPainter::Schemes();
}

namespace WindowPainter {

IWindowSchemeManager& Schemes() {
    static WindowSchemeManager manager;
    return manager;
}

WindowSchemeManager::WindowSchemeManager() : prefs(std::make_unique<WindowSchemePrefs>()) {}

WindowSchemeManager::~WindowSchemeManager() = default;

const Framework::Theme::ThemeProps& WindowSchemeManager::GetThemeProps() { return themeProps; }

const Framework::Theme::ARGB* WindowSchemeManager::GetPalette() { return palette.data(); }

const wchar_t* WindowSchemeManager::GetCSS() { return css; }

const wchar_t* WindowSchemeManager::GetXAML() { return xaml; }

std::vector<WexoStringW> WindowSchemeManager::GetSchemeNames() { return {}; }

WexoStringW WindowSchemeManager::GetCurrentScheme() { return {}; }

// No scheme has the name, which counts as flagged.
bool WindowSchemeManager::GetSchemeFlag(const WexoStringW&) { return true; }

bool WindowSchemeManager::SetScheme(const WexoStringW&) { return false; }

void WindowSchemeManager::SetWindowBorderColor(const WexoStringW&) {}

void WindowSchemeManager::SetImageMatColor(const WexoStringW&) {}

void WindowSchemeManager::SetPageMatColor(const WexoStringW&) {}

void WindowSchemeManager::LoadFromPreferences() {}

void WindowSchemeManager::ReleasePreferences() { prefs.reset(); }

}  // namespace WindowPainter
