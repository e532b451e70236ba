/*
 * Answers a row's name and record kind from generated arrays indexed by the enum value, without a
 * range check.
 */
#include "themes/tables/theme_props.h"

#include "themes/data/theme_data.h"

namespace Framework::Theme {

const char* RowName(ThemeRow row) noexcept {
    return Generated::kRowNames[static_cast<size_t>(row)];
}

RecordKind RowKind(ThemeRow row) noexcept { return Generated::kRowKinds[static_cast<size_t>(row)]; }

}  // namespace Framework::Theme
