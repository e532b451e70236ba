/*
 * Turns dotted text into a list of integers and orders two such lists, reading positions past the
 * end of the shorter one as 0.
 */
#include "foundation/core/version.h"

#include <algorithm>

#include "foundation/core/compare.h"
#include "foundation/strings/string_utils.h"

namespace WexoUtils {

Version Version::FromString(const WexoPlatform::WexoStringW& text) {
    std::vector<int> components;
    for (const auto& piece : String::Split(text.GetString(), L'.', false, true)) {
        components.push_back(String::IntFromString(piece));
    }
    return Version(std::move(components));
}

bool operator<(const Version& a, const Version& b) noexcept {
    const auto& x = a.components_;
    const auto& y = b.components_;
    // Folded from the last component back, so each position decides unless it is a tie.
    bool less = false;
    // Counting down visits the first component last, so it outranks the rest: for 1.2 and 1.10, 2
    // < 10 gives true, then the tie at 1 keeps it.
    for (size_t i = std::max(x.size(), y.size()); i-- > 0;) {
        const int u = i < x.size() ? x[i] : 0;
        const int v = i < y.size() ? y[i] : 0;
        const bool below = u<v, above = u> v;
        less = compare(below, above, less);
    }
    return less;
}

}  // namespace WexoUtils
