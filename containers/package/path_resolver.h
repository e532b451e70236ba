// Placeholders that linked file paths may hold, and their replacements.
#pragma once

#include <utility>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace Wexo {

// (placeholder, replacement) pairs, applied in order.
using PathResolver =
    std::vector<std::pair<WexoPlatform::WexoStringT<wchar_t>, WexoPlatform::WexoStringT<wchar_t>>>;

// Each pair replaces every occurrence of its placeholder in the text, searched in an ASCII
// upper-cased copy (so only an upper-case placeholder matches any case) and never inside a
// replacement it made; later pairs see earlier replacements. Empty placeholders are skipped.
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> ReplacePlaceholdersNoCase(
    const PathResolver& resolver, WexoPlatform::WexoStringT<wchar_t> text);

}  // namespace Wexo
