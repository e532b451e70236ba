// Hosting a control: CreateChild then DestroyInterop of a control with 200 dependency
// properties, with 200 binds and with none (no peer library hosts these controls, so the same
// panel without binds is the baseline), and PreTranslateMessage of one key-down.
#include <benchmark/benchmark.h>

#include <string>

#include "hosting/exports/exports.h"
#include "platform/wpf/control.h"
#include "platform/wpf/hwnd_source.h"
#include "tests/member_source.h"

using Framework::common_types::CSize;
using WexoPlatform::WexoStringW;

namespace {

const wchar_t kControl[] = L"BenchControls.dll,Bench.Wide";

CSize Same(void*, CSize size) { return size; }

struct Host {
    Host() {
        (void)Platform::Wpf::UserControl::ClassType();  // the module finds the base class here
        hwnd = CreateWindowExW(0, L"", L"host", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               nullptr, nullptr);
    }
    ~Host() { DestroyWindow(hwnd); }
    HWND hwnd;
};

// "P0".."P199", fitting the control's properties (string, int, double in turn).
void AddMembers(WexoTest::MemberSource& source) {
    for (int i = 0; i < 200; ++i) {
        const std::wstring name = L"P" + std::to_wstring(i);
        if (i % 3 == 0)
            source.Value<WexoStringW>(name.c_str(), L"text");
        else if (i % 3 == 1)
            source.Value<int>(name.c_str(), i);
        else
            source.Value<double>(name.c_str(), i * 0.5);
    }
}

void CreateAndDestroy(benchmark::State& state, bool withBinds) {
    Host host;
    WexoTest::MemberSource source;
    AddMembers(source);
    WBindCollection binds;
    if (withBinds) GetBinds(kControl, source, binds);
    for (auto _ : state) {
        WPFSizeInfo info;
        const HWND child = CreateChild(host.hwnd, {0, 0, 800, 600}, kControl, binds, info,
                                       ScalingCallback(nullptr, &Same), nullptr);
        if (!child) {
            state.SkipWithError("BenchControls.dll did not load");
            return;
        }
        DestroyInterop(child);
        DestroyWindow(child);
    }
}

void BM_CreateChildWith200Binds(benchmark::State& state) { CreateAndDestroy(state, true); }
BENCHMARK(BM_CreateChildWith200Binds)->Unit(benchmark::kMicrosecond);

void BM_CreateChildWithoutBinds(benchmark::State& state) { CreateAndDestroy(state, false); }
BENCHMARK(BM_CreateChildWithoutBinds)->Unit(benchmark::kMicrosecond);

void BM_PreTranslateKeyDown(benchmark::State& state) {
    Host host;
    WBindCollection binds;
    WPFSizeInfo info;
    const HWND child = CreateChild(host.hwnd, {0, 0, 800, 600}, kControl, binds, info,
                                   ScalingCallback(nullptr, &Same), nullptr);
    if (!child) {
        state.SkipWithError("BenchControls.dll did not load");
        return;
    }
    MSG msg{child, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    for (auto _ : state) benchmark::DoNotOptimize(PreTranslateMessage(&msg));
    DestroyInterop(child);
}
BENCHMARK(BM_PreTranslateKeyDown);

}  // namespace
