/*
 * Looks up scheme names, palette entry names and palettes in generated tables, with the enum value
 * as index, so both must keep the same order.
 */
#include "themes/schemes/theme_palette.h"

#include "themes/data/theme_data.h"

namespace Framework::Theme {

const char* SchemeName(BuiltInScheme scheme) noexcept {
    return Generated::kSchemeNames[static_cast<size_t>(scheme)];
}

const char* PaletteEntryName(PaletteEntry entry) noexcept {
    return Generated::kPaletteEntryNames[static_cast<size_t>(entry)];
}

const ThemePalette& BuiltInPalette(BuiltInScheme scheme) noexcept {
    return Generated::kPalettes[static_cast<size_t>(scheme)];
}

}  // namespace Framework::Theme
