// A scheme's XAML resource dictionary as one line of text: two styles (shape, then text) for
// each entry of the style table in the scheme's colours, then a brush for each palette colour.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "themes/schemes/theme_palette.h"

namespace Framework::Theme {

WEXO_EXPORT WexoPlatform::WexoStringW MakeThemeXaml(const ThemePalette& palette);

}  // namespace Framework::Theme
