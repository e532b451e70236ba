// A scheme's CSS style sheet: a first line for the page and its paragraphs, one rule per entry of
// the style table in the scheme's colours, then background, text and border classes for each
// palette colour. Lines end in a line feed alone.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "themes/schemes/theme_palette.h"

namespace Framework::Theme {

WEXO_EXPORT WexoPlatform::WexoStringW MakeThemeStyleSheet(const ThemePalette& palette);

}  // namespace Framework::Theme
