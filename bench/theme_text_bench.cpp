// Making the fourteen scheme texts (seven dictionaries, seven style sheets) from the style table
// and the palettes, against copying the same texts from finished literals.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "themes/xaml/theme_dictionary.h"
#include "themes/xaml/theme_style_sheet.h"

using namespace Framework::Theme;

// One iteration makes the dictionary and the style sheet of every built-in scheme, so the reported
// time is for the whole set and not for one text.
static void BuildFourteenTexts(benchmark::State& state) {
    for (auto _ : state) {
        for (size_t s = 0; s < kBuiltInSchemeCount; ++s) {
            const ThemePalette& palette = BuiltInPalette(BuiltInScheme(s));
            benchmark::DoNotOptimize(MakeThemeXaml(palette));
            benchmark::DoNotOptimize(MakeThemeStyleSheet(palette));
        }
    }
}
BENCHMARK(BuildFourteenTexts)->Unit(benchmark::kMicrosecond);

// The texts are made once before timing and kept as plain wide strings, so the loop measures only
// the making of finished strings from known characters and lengths.
static void CopyFourteenLiterals(benchmark::State& state) {
    std::vector<std::wstring> literals;
    for (size_t s = 0; s < kBuiltInSchemeCount; ++s) {
        const ThemePalette& palette = BuiltInPalette(BuiltInScheme(s));
        for (const auto& text : {MakeThemeXaml(palette), MakeThemeStyleSheet(palette)})
            literals.emplace_back(text.GetString(), static_cast<size_t>(text.GetLength()));
    }
    // A pass over all the literals is one iteration, the same unit as in BuildFourteenTexts, so
    // the two times compare directly.
    for (auto _ : state)
        for (const std::wstring& literal : literals)
            benchmark::DoNotOptimize(
                WexoPlatform::WexoStringW(literal.c_str(), static_cast<int32_t>(literal.size())));
}
BENCHMARK(CopyFourteenLiterals)->Unit(benchmark::kMicrosecond);
