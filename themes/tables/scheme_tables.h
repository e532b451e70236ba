// The built-in scheme tables, built once on first use after the dictionary texts and kept until
// exit. Schemes whose block is not built yet have no table.
#pragma once

#include "platform/export.h"
#include "themes/schemes/theme_palette.h"
#include "themes/tables/scheme_pool.h"
#include "themes/tables/theme_props.h"

namespace Framework::Theme {

WEXO_EXPORT const SchemePool& BuiltInSchemePool();
// The scheme's table, or null when the pool has no block for it.
WEXO_EXPORT const ThemeProps* BuiltInSchemeTable(BuiltInScheme scheme);

}  // namespace Framework::Theme
