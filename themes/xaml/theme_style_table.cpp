/*
 * Hands out a view of the constant style entries without copying them.
 */
#include "themes/xaml/theme_style_table.h"

#include "themes/data/theme_data.h"

namespace Framework::Theme {

std::span<const ThemeStyleEntry> ThemeStyleTable() noexcept { return Generated::kStyleEntries; }

}  // namespace Framework::Theme
