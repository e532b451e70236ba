// Reloading the window metrics' colour dictionary from the active scheme (nine frame brushes,
// the scheme's XAML read into 350 styles and 40 brushes, every entry copied in place), beside
// the XAML reader alone and TinyXML parsing the same text into a bare DOM.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include "platform/clr/managed_string.h"
#include "platform/win/utf8.h"
#include "platform/wpf/xaml_reader.h"
#include "themes/metrics/window_metrics.h"
#include "themes/schemes/window_scheme_manager.h"

namespace {

constexpr int kReloads = 1000;

void ColorDictionaryReload(benchmark::State& state) {
    WexoInterop::WindowMetrics::ColorDictionary();
    for (auto _ : state) WexoInterop::WindowMetrics::UpdateColorDictionary(true);
    state.counters["entries"] =
        static_cast<double>(WexoInterop::WindowMetrics::ColorDictionary()->Count());
}
BENCHMARK(ColorDictionaryReload)->Iterations(kReloads)->Unit(benchmark::kMicrosecond);

void XamlReaderLoad(benchmark::State& state) {
    const std::u16string xaml = Platform::Clr::ToManaged(WindowPainterScheme().GetXAML());
    for (auto _ : state) benchmark::DoNotOptimize(Platform::Wpf::XamlReader::Load(xaml));
}
BENCHMARK(XamlReaderLoad)->Iterations(kReloads)->Unit(benchmark::kMicrosecond);

void TinyXmlParse(benchmark::State& state) {
    const std::string xaml = Platform::Win32::WideToUtf8(WindowPainterScheme().GetXAML());
    for (auto _ : state) {
        TiXmlDocument document;
        document.Parse(xaml.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(document.RootElement());
    }
}
BENCHMARK(TinyXmlParse)->Iterations(kReloads)->Unit(benchmark::kMicrosecond);

}  // namespace
