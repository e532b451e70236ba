// Per-monitor DPI for managed windows: makes the process per-monitor aware, tells whether it
// is, answers the DPI of the monitor that shows a window and moves a window to the rectangle a
// DPI change proposes. The shell-scaling functions are loaded by Init; whatever is missing
// falls back to the system DPI, and nothing here throws.
#pragma once

#include "platform/export.h"
#include "platform/win/monitors.h"

namespace WexoInterop {

class WEXO_EXPORT PerMonitorDPIHelper {
public:
    PerMonitorDPIHelper() = default;
    PerMonitorDPIHelper(const PerMonitorDPIHelper&) = delete;
    PerMonitorDPIHelper& operator=(const PerMonitorDPIHelper&) = delete;
    virtual ~PerMonitorDPIHelper() = default;

    // Loads the library once (a loaded helper keeps it); clears all three functions when one
    // is missing. Always true.
    bool Init();
    // True without the function; else whether the system accepted per-monitor awareness.
    bool SetPerMonitorDPIAware();
    bool IsPerMonitorDPIAware();
    double GetDpiForWindow(HWND hwnd);
    double GetSystemDPI();
    // lParam points to the proposed RECT; the window keeps its place in the z-order and
    // activation. True whatever the move did.
    bool SetWinPos(HWND hwnd, LPARAM lParam);

    // Frees the library; the helper is empty again and Init may load it anew.
    void Dispose();

protected:
    virtual void Dispose(bool disposing);

private:
    const Platform::Win32::ShellScalingTable* m_hShcoreDll = nullptr;
    decltype(Platform::Win32::ShellScalingTable::GetDpiForMonitor) m_pfnGetDpiForMonitor = nullptr;
    decltype(Platform::Win32::ShellScalingTable::GetProcessDpiAwareness)
        m_pfnGetProcessDpiAwareness = nullptr;
    decltype(Platform::Win32::ShellScalingTable::SetProcessDpiAwareness)
        m_pfnSetProcessDpiAwareness = nullptr;
};

}  // namespace WexoInterop
