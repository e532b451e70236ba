/*
 * Builds every built-in dictionary and style sheet on the first request for any of them, then
 * hands out references to the stored strings, which stay valid until static destruction.
 */
#include "themes/xaml/theme_texts.h"

#include "themes/xaml/theme_dictionary.h"
#include "themes/xaml/theme_style_sheet.h"

namespace Framework::Theme {

namespace {

struct Texts {
    WexoPlatform::WexoStringW xaml[kBuiltInSchemeCount];
    WexoPlatform::WexoStringW css[kBuiltInSchemeCount];

    Texts() {
        // Scheme order, dictionaries first.
        for (size_t i = 0; i < kBuiltInSchemeCount; ++i)
            xaml[i] = MakeThemeXaml(BuiltInPalette(static_cast<BuiltInScheme>(i)));
        for (size_t i = 0; i < kBuiltInSchemeCount; ++i)
            css[i] = MakeThemeStyleSheet(BuiltInPalette(static_cast<BuiltInScheme>(i)));
    }
};

const Texts& LoadedTexts() {
    // C++ guards this initialisation, so threads arriving together wait for one construction.
    static const Texts texts;
    return texts;
}

}  // namespace

// The enumerator is used directly as the array index and must be below kBuiltInSchemeCount.
const WexoPlatform::WexoStringW& BuiltInThemeXaml(BuiltInScheme scheme) {
    return LoadedTexts().xaml[static_cast<size_t>(scheme)];
}

const WexoPlatform::WexoStringW& BuiltInStyleSheet(BuiltInScheme scheme) {
    return LoadedTexts().css[static_cast<size_t>(scheme)];
}

}  // namespace Framework::Theme
