// Prints a built-in scheme's palette, XAML dictionary and style sheet: theme-dump [scheme name].
// With no name, the first scheme; with an unknown name, the list of names.
#include <cstdio>
#include <cstring>

#include "themes/schemes/theme_palette.h"
#include "themes/xaml/theme_texts.h"

using namespace Framework::Theme;

int main(int argc, char** argv) {
    BuiltInScheme scheme = BuiltInScheme::Scheme_01_LightestGrey;
    if (argc > 1) {
        size_t i = 0;
        while (i < kBuiltInSchemeCount && std::strcmp(SchemeName(BuiltInScheme(i)), argv[1]) != 0)
            ++i;
        if (i == kBuiltInSchemeCount) {
            std::fprintf(stderr, "theme-dump: unknown scheme %s; the schemes are:\n", argv[1]);
            for (i = 0; i < kBuiltInSchemeCount; ++i)
                std::fprintf(stderr, "  %s\n", SchemeName(BuiltInScheme(i)));
            return 2;
        }
        scheme = BuiltInScheme(i);
    }
    std::printf("== scheme %s\n== palette\n", SchemeName(scheme));
    const ThemePalette& palette = BuiltInPalette(scheme);
    for (size_t i = 0; i < kPaletteSize; ++i) {
        const ARGB c = palette[i];
        std::printf("%2zu %-18s #%02X%02X%02X%02X\n", i, PaletteEntryName(PaletteEntry(i)), c.a,
                    c.r, c.g, c.b);
    }
    // Both texts are ASCII.
    const auto print = [](const wchar_t* text) {
        for (; *text; ++text) std::putchar(static_cast<char>(*text));
    };
    std::printf("== dictionary\n");
    print(BuiltInThemeXaml(scheme));
    std::printf("\n== style sheet\n");
    print(BuiltInStyleSheet(scheme));
    return 0;
}
