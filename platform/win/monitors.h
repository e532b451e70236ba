// Monitors, the screen's pixel density and the shell-scaling library ("Shcore.DLL") as one
// replaceable service. By default there is one monitor, the system DPI is 96 and the system has
// no shell-scaling library, as on a system that predates it; tests install a fake.
#pragma once

#include <atomic>

#include "platform/export.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr int MDT_EFFECTIVE_DPI = 0;

enum PROCESS_DPI_AWARENESS : int {
    PROCESS_DPI_UNAWARE = 0,
    PROCESS_SYSTEM_DPI_AWARE = 1,
    PROCESS_PER_MONITOR_DPI_AWARE = 2,
};

namespace Platform::Win32 {

// The functions of a loaded shell-scaling library; an empty entry is one it does not export.
struct ShellScalingTable {
    HRESULT (*GetDpiForMonitor)(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY);
    HRESULT (*GetProcessDpiAwareness)(void* process, PROCESS_DPI_AWARENESS* value);
    HRESULT (*SetProcessDpiAwareness)(PROCESS_DPI_AWARENESS value);
};

class WEXO_EXPORT IMonitorService {
public:
    // Loads the shell-scaling library: its table, or null when the system has none. Every
    // table answered is handed back to FreeShellScaling once.
    virtual const ShellScalingTable* LoadShellScaling() = 0;
    virtual void FreeShellScaling(const ShellScalingTable* library) = 0;
    // The monitor that shows the largest part of the window, or by the flags' rule.
    virtual HMONITOR MonitorFromWindow(HWND window, DWORD flags) = 0;
    // Logical pixels per inch across the screen (the screen context's LOGPIXELSX).
    virtual int SystemDpi() = 0;

protected:
    ~IMonitorService() = default;
};

// The installed service, else the default one.
WEXO_EXPORT IMonitorService& Monitors();

}  // namespace Platform::Win32

// A service that replaces the default monitors; empty by default.
WEXO_EXPORT extern std::atomic<Platform::Win32::IMonitorService*> g_pMonitorService;
