// The registry of the seven built-in colour schemes: for each its name, property table,
// palette, style sheet, dictionary text and flag. Built once on first use after the tables and
// texts it points at, so it is released before them; constant afterwards.
#pragma once

#include <span>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "themes/schemes/theme_palette.h"
#include "themes/tables/theme_props.h"

namespace Framework::Theme {

struct SchemeRegistryEntry {
    WexoPlatform::WexoStringW name;
    const ThemeProps* props;
    const ThemePalette* palette;
    WexoPlatform::WexoStringW css;
    WexoPlatform::WexoStringW xaml;  // shares the dictionary text's block
    bool flag;
};

// The seven entries in registry order (Scheme_01_LightestGrey first, the fallback).
WEXO_EXPORT std::span<const SchemeRegistryEntry> SchemeRegistry();

// The first entry whose name equals the text exactly (case and length); null for none.
WEXO_EXPORT const SchemeRegistryEntry* FindScheme(const WexoPlatform::WexoStringW& name);

}  // namespace Framework::Theme
