/*
 * Runs the helper against a fake monitor service that hands out a table of static functions and
 * counts how often it is loaded and freed. The tests set the fake's fields, call the helper and
 * compare its answers with the fake's 144 for a monitor or 120 for the system. The last two tests
 * use no fixture, so they meet the default service and windows made by the platform calls.
 */
#include "themes/metrics/per_monitor_dpi_helper.h"

#include <gtest/gtest.h>

namespace {

using Platform::Win32::ShellScalingTable;

// A system with or without the shell-scaling library; counts loads and frees.
struct FakeMonitors final : Platform::Win32::IMonitorService {
    // The service pointer is global, so the destructor clears it; the tests without a fake depend
    // on finding it null.
    FakeMonitors() { g_pMonitorService.store(this); }
    ~FakeMonitors() { g_pMonitorService.store(nullptr); }

    const ShellScalingTable* LoadShellScaling() override {
        if (!present) return nullptr;
        ++loads;
        return &table;
    }
    void FreeShellScaling(const ShellScalingTable* library) override {
        // The helper must give back the very table it was lent.
        EXPECT_EQ(library, &table);
        ++frees;
    }
    HMONITOR MonitorFromWindow(HWND window, DWORD flags) override {
        lastWindow = window;
        lastFlags = flags;
        return monitor;
    }
    int SystemDpi() override { return 120; }

    // Static because the table holds plain function pointers, which carry no object. The values
    // therefore outlive a test, and SetUp puts back those the cases change.
    static inline HRESULT dpiResult = S_OK, setResult = S_OK;
    static inline UINT dpi = 144;
    static inline PROCESS_DPI_AWARENESS awareness = PROCESS_PER_MONITOR_DPI_AWARE;
    static inline HMONITOR asked = nullptr;
    // The two axes differ by one, so an answer of 145 would show that the helper took y instead of
    // x.
    static HRESULT GetDpi(HMONITOR m, int kind, UINT* x, UINT* y) {
        asked = m;
        EXPECT_EQ(kind, MDT_EFFECTIVE_DPI);
        *x = dpi;
        *y = dpi + 1;
        return dpiResult;
    }
    static HRESULT GetAwareness(void*, PROCESS_DPI_AWARENESS* value) {
        *value = awareness;
        return S_OK;
    }
    static HRESULT SetAwareness(PROCESS_DPI_AWARENESS value) {
        EXPECT_EQ(value, PROCESS_PER_MONITOR_DPI_AWARE);
        return setResult;
    }

    bool present = true;
    ShellScalingTable table{GetDpi, GetAwareness, SetAwareness};
    HMONITOR monitor = reinterpret_cast<HMONITOR>(7);
    HWND lastWindow = nullptr;
    DWORD lastFlags = 0;
    int loads = 0, frees = 0;
};

struct PerMonitorDPIHelperTest : testing::Test {
    void SetUp() override {
        FakeMonitors::dpiResult = S_OK;
        FakeMonitors::setResult = S_OK;
        FakeMonitors::awareness = PROCESS_PER_MONITOR_DPI_AWARE;
    }
    // Declared before the helper, so the fake is installed before the helper exists and outlives
    // it.
    FakeMonitors monitors;
    WexoInterop::PerMonitorDPIHelper helper;
    HWND window = reinterpret_cast<HWND>(0x42);
};

TEST_F(PerMonitorDPIHelperTest, WithoutTheLibraryEverythingFallsBack) {
    monitors.present = false;
    EXPECT_TRUE(helper.Init());
    EXPECT_TRUE(helper.SetPerMonitorDPIAware());
    EXPECT_FALSE(helper.IsPerMonitorDPIAware());
    EXPECT_EQ(helper.GetDpiForWindow(window), 120.0);
    EXPECT_EQ(monitors.lastFlags, MONITOR_DEFAULTTONEAREST);
    helper.Dispose();
    // No table was handed out, so Dispose has nothing to give back.
    EXPECT_EQ(monitors.frees, 0);
}

TEST_F(PerMonitorDPIHelperTest, TheLibraryAnswersForTheWindowsMonitor) {
    ASSERT_TRUE(helper.Init());
    EXPECT_TRUE(helper.SetPerMonitorDPIAware());
    EXPECT_TRUE(helper.IsPerMonitorDPIAware());
    EXPECT_EQ(helper.GetDpiForWindow(window), 144.0);
    EXPECT_EQ(monitors.lastWindow, window);
    EXPECT_EQ(FakeMonitors::asked, monitors.monitor);

    // The S_FALSE row separates two tests of success: SetPerMonitorDPIAware compares with S_OK and
    // answers false, while GetDpiForWindow uses SUCCEEDED and still takes 144. In the first row
    // E_FAIL sends the DPI to the system's 120.
    const struct {
        HRESULT setResult;
        PROCESS_DPI_AWARENESS awareness;
        HRESULT dpiResult;
        bool aware, setAccepted;
        double dpi;
    } cases[] = {
        {E_ACCESSDENIED, PROCESS_SYSTEM_DPI_AWARE, E_FAIL, false, false, 120.0},
        {S_FALSE, PROCESS_DPI_UNAWARE, S_FALSE, false, false, 144.0},
        {S_OK, PROCESS_PER_MONITOR_DPI_AWARE, S_OK, true, true, 144.0},
    };
    for (const auto& c : cases) {
        FakeMonitors::setResult = c.setResult;
        FakeMonitors::awareness = c.awareness;
        FakeMonitors::dpiResult = c.dpiResult;
        EXPECT_EQ(helper.SetPerMonitorDPIAware(), c.setAccepted) << c.setResult;
        EXPECT_EQ(helper.IsPerMonitorDPIAware(), c.aware) << c.awareness;
        EXPECT_EQ(helper.GetDpiForWindow(window), c.dpi) << c.dpiResult;
    }
    EXPECT_TRUE(helper.Init());  // loaded already
    EXPECT_EQ(monitors.loads, 1);
}

TEST_F(PerMonitorDPIHelperTest, OneMissingFunctionClearsAllThree) {
    // Must come before Init, which copies the pointers out of the table.
    monitors.table.GetProcessDpiAwareness = nullptr;
    ASSERT_TRUE(helper.Init());
    // Would turn the next answer to false if the set function were still called.
    FakeMonitors::setResult = E_FAIL;
    EXPECT_TRUE(helper.SetPerMonitorDPIAware());  // no function: nothing refused
    EXPECT_EQ(helper.GetDpiForWindow(window), 120.0);
    helper.Dispose();  // the library stayed loaded until now
    EXPECT_EQ(monitors.frees, 1);
}

TEST_F(PerMonitorDPIHelperTest, DisposeEmptiesTheHelperAndInitLoadsAgain) {
    ASSERT_TRUE(helper.Init());
    helper.Dispose();
    EXPECT_EQ(monitors.frees, 1);
    EXPECT_FALSE(helper.IsPerMonitorDPIAware());
    EXPECT_EQ(helper.GetDpiForWindow(window), 120.0);
    // A repeated Dispose finds no table, so the count of frees stays at 1.
    helper.Dispose();
    EXPECT_EQ(monitors.frees, 1);
    ASSERT_TRUE(helper.Init());
    EXPECT_EQ(monitors.loads, 2);
    EXPECT_EQ(helper.GetDpiForWindow(window), 144.0);
}

TEST(PerMonitorDPIHelper, TheDefaultSystemHasNoLibraryAnd96Dpi) {
    WexoInterop::PerMonitorDPIHelper helper;
    EXPECT_TRUE(helper.Init());
    EXPECT_EQ(helper.GetSystemDPI(), 96.0);
    EXPECT_EQ(helper.GetDpiForWindow(nullptr), 96.0);
    EXPECT_FALSE(helper.IsPerMonitorDPIAware());
}

TEST(PerMonitorDPIHelper, SetWinPosMovesWithoutReorderingOrActivating) {
    const HWND first = CreateWindowExW(0, L"", L"first", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                       nullptr, nullptr);
    const HWND second = CreateWindowExW(0, L"", L"second", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_TRUE(first && second);
    SetActiveWindow(first);
    // The neighbour below the first window, to compare after the move; a change in the z-order
    // between the two would show here.
    const HWND before = GetWindow(first, GW_HWNDNEXT);
    RECT proposed{10, 20, 110, 220};
    WexoInterop::PerMonitorDPIHelper helper;
    EXPECT_TRUE(helper.SetWinPos(second, reinterpret_cast<LPARAM>(&proposed)));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(second, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), before);
    // SetActiveWindow returns the window that was active before, so getting the first one back
    // shows that the move did not activate the second.
    EXPECT_EQ(SetActiveWindow(first), first);
    // A stale window: nothing moves, and the answer is still true.
    DestroyWindow(second);
    EXPECT_TRUE(helper.SetWinPos(second, reinterpret_cast<LPARAM>(&proposed)));
    DestroyWindow(first);
}

}  // namespace
