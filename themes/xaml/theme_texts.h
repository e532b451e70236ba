// The dictionary texts and style sheets of the seven built-in schemes. They are made together,
// once, on first use, and never change; they are the first of the library's load-time theme
// state, so whatever is built after them (scheme tables, registry) asks for them first and is
// therefore released before them.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "themes/schemes/theme_palette.h"

namespace Framework::Theme {

WEXO_EXPORT const WexoPlatform::WexoStringW& BuiltInThemeXaml(BuiltInScheme scheme);
WEXO_EXPORT const WexoPlatform::WexoStringW& BuiltInStyleSheet(BuiltInScheme scheme);

// The dictionary texts under the names the registry knows them by.
inline const WexoPlatform::WexoStringW& kstrThemeXaml_Scheme_01_LightestGrey() {
    return BuiltInThemeXaml(BuiltInScheme::Scheme_01_LightestGrey);
}
inline const WexoPlatform::WexoStringW& kstrThemeXaml_Scheme_02_MediumGrey() {
    return BuiltInThemeXaml(BuiltInScheme::Scheme_02_MediumGrey);
}
inline const WexoPlatform::WexoStringW& kstrThemeXaml_Scheme_03_DarkGrey() {
    return BuiltInThemeXaml(BuiltInScheme::Scheme_03_DarkGrey);
}
inline const WexoPlatform::WexoStringW& kstrThemeXaml_Scheme_04_Black() {
    return BuiltInThemeXaml(BuiltInScheme::Scheme_04_Black);
}
inline const WexoPlatform::WexoStringW& kstrThemeXaml_Scheme_05_Green() {
    return BuiltInThemeXaml(BuiltInScheme::Scheme_05_Green);
}
inline const WexoPlatform::WexoStringW& kstrThemeXaml_Scheme_06_Pink() {
    return BuiltInThemeXaml(BuiltInScheme::Scheme_06_Pink);
}
inline const WexoPlatform::WexoStringW& kstrThemeXaml_Scheme_09_LightestestGrey() {
    return BuiltInThemeXaml(BuiltInScheme::Scheme_09_LightestestGrey);
}

}  // namespace Framework::Theme
