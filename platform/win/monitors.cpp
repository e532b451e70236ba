/*
 * Answers monitor queries through a service held in an atomic pointer, or through a built-in one
 * while that pointer is null.
 */
#include "platform/win/monitors.h"

std::atomic<Platform::Win32::IMonitorService*> g_pMonitorService{nullptr};

namespace Platform::Win32 {

namespace {

// One monitor at the usual 96 DPI, and no shell-scaling library.
class DefaultMonitors final : public IMonitorService {
public:
    const ShellScalingTable* LoadShellScaling() override { return nullptr; }
    void FreeShellScaling(const ShellScalingTable*) override {}
    // A non-null token to compare, not an address to follow.
    HMONITOR MonitorFromWindow(HWND, DWORD) override { return reinterpret_cast<HMONITOR>(1); }
    int SystemDpi() override { return 96; }
};

}  // namespace

IMonitorService& Monitors() {
    // Loaded on every call, so an installed service takes effect at the next call.
    if (IMonitorService* installed = g_pMonitorService.load(std::memory_order_acquire))
        return *installed;
    static DefaultMonitors monitors;
    return monitors;
}

}  // namespace Platform::Win32
