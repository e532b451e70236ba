/*
 * Holds a borrowed table of three shell-scaling functions and copies its pointers, so each query
 * can test the pointer it needs before the call. Init fills them and Dispose nulls them; a query
 * made before the one or after the other takes the fallback path. The monitor service supplies the
 * table, the window's monitor and the system DPI.
 */
#include "themes/metrics/per_monitor_dpi_helper.h"

namespace WexoInterop {

namespace {

// There are no process handles here: the awareness is asked for the current process.
void* const kCurrentProcess = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

}  // namespace

bool PerMonitorDPIHelper::Init() {
    if (m_hShcoreDll) return true;
    m_hShcoreDll = Platform::Win32::Monitors().LoadShellScaling();
    if (m_hShcoreDll) {
        m_pfnGetDpiForMonitor = m_hShcoreDll->GetDpiForMonitor;
        m_pfnGetProcessDpiAwareness = m_hShcoreDll->GetProcessDpiAwareness;
        m_pfnSetProcessDpiAwareness = m_hShcoreDll->SetProcessDpiAwareness;
        // The table stays held even when its functions are dropped, so Dispose still has it to
        // free.
        if (!m_pfnGetDpiForMonitor || !m_pfnGetProcessDpiAwareness ||
            !m_pfnSetProcessDpiAwareness) {
            m_pfnGetDpiForMonitor = nullptr;
            m_pfnGetProcessDpiAwareness = nullptr;
            m_pfnSetProcessDpiAwareness = nullptr;
        }
    }
    return true;
}

bool PerMonitorDPIHelper::SetPerMonitorDPIAware() {
    if (!m_pfnSetProcessDpiAwareness) return true;
    return m_pfnSetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE) == S_OK;
}

bool PerMonitorDPIHelper::IsPerMonitorDPIAware() {
    if (!m_pfnGetProcessDpiAwareness) return false;
    // Starts as unaware, so a call that fails without writing reads as not aware.
    PROCESS_DPI_AWARENESS awareness = PROCESS_DPI_UNAWARE;
    m_pfnGetProcessDpiAwareness(kCurrentProcess, &awareness);
    return awareness == PROCESS_PER_MONITOR_DPI_AWARE;
}

double PerMonitorDPIHelper::GetDpiForWindow(HWND hwnd) {
    const HMONITOR monitor =
        Platform::Win32::Monitors().MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    if (m_pfnGetDpiForMonitor) {
        UINT x = 0, y = 0;
        // S_FALSE passes too; a failure goes on to the system DPI.
        if (SUCCEEDED(m_pfnGetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y))) return x;
    }
    return GetSystemDPI();
}

double PerMonitorDPIHelper::GetSystemDPI() { return Platform::Win32::Monitors().SystemDpi(); }

bool PerMonitorDPIHelper::SetWinPos(HWND hwnd, LPARAM lParam) {
    // The RECT holds edges, SetWindowPos wants a size: 10, 20, 110, 220 becomes 100 by 200.
    const RECT& r = *reinterpret_cast<const RECT*>(lParam);
    ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return true;
}

void PerMonitorDPIHelper::Dispose() { Dispose(true); }

void PerMonitorDPIHelper::Dispose(bool disposing) {
    if (!disposing) return;
    // The null test makes a second Dispose free nothing.
    if (m_hShcoreDll) Platform::Win32::Monitors().FreeShellScaling(m_hShcoreDll);
    m_hShcoreDll = nullptr;
    m_pfnGetDpiForMonitor = nullptr;
    m_pfnGetProcessDpiAwareness = nullptr;
    m_pfnSetProcessDpiAwareness = nullptr;
}

}  // namespace WexoInterop
