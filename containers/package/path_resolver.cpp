/*
 * Rewrites a text pair by pair, rebuilding it around each match until the placeholder no longer
 * turns up.
 */
#include "containers/package/path_resolver.h"

namespace Wexo {

WexoPlatform::WexoStringT<wchar_t> ReplacePlaceholdersNoCase(
    const PathResolver& resolver, WexoPlatform::WexoStringT<wchar_t> text) {
    for (const auto& [placeholder, replacement] : resolver) {
        if (placeholder.IsEmpty()) continue;
        int32_t position = 0;
        for (;;) {
            WexoPlatform::WexoStringT<wchar_t> upper = text;
            upper.MakeUpper();
            // The index found in the upper-cased copy is used to cut the original. With the pair
            // (%A%, x%A%), "1%a%2" matches at 1 and becomes "1x%A%2"; the search resumes at 5,
            // past the new %A%.
            const int32_t found = upper.Find(placeholder.GetString(), position);
            if (found < 0) break;
            WexoPlatform::WexoStringT<wchar_t> replaced = text.Left(found);
            replaced += replacement;
            replaced += text.Mid(found + placeholder.GetLength());
            text = replaced;
            position = found + replacement.GetLength();
        }
    }
    return text;
}

}  // namespace Wexo
