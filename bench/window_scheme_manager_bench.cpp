// Switching the library's scheme manager between two schemes: a table of shared records, the
// palette and two shared texts copied, the border colour reset and the usage event reported
// (to the quiet default service). Without a preference store, as in a plain process.
#include <benchmark/benchmark.h>

#include "themes/schemes/window_scheme_manager.h"

static void SetSchemeAlternating(benchmark::State& state) {
    WindowPainter::WindowSchemeManager schemes;
    const WexoPlatform::WexoStringW names[] = {L"Scheme_01_LightestGrey", L"Scheme_04_Black"};
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(schemes.SetScheme(names[next]));
        next ^= 1;
    }
}
BENCHMARK(SetSchemeAlternating)->Unit(benchmark::kMicrosecond);

// The same with a border colour, which copies the 96 frame records and their caption buttons.
static void SetSchemeAndBorderColour(benchmark::State& state) {
    WindowPainter::WindowSchemeManager schemes;
    const WexoPlatform::WexoStringW names[] = {L"Scheme_01_LightestGrey", L"Scheme_04_Black"};
    const WexoPlatform::WexoStringW colour(L"8421504");
    size_t next = 0;
    for (auto _ : state) {
        schemes.SetScheme(names[next]);
        schemes.SetWindowBorderColor(colour);
        next ^= 1;
    }
}
BENCHMARK(SetSchemeAndBorderColour)->Unit(benchmark::kMicrosecond);
