// Chaining of orderings, one key after the other: compare(a.x < b.x, a.x > b.x, <order of the
// later keys>) answers whether a orders before b.
#pragma once

namespace WexoUtils {

// True when `less`, false when `greater`, otherwise the answer for equal keys.
constexpr bool compare(bool less, bool greater, bool equal) noexcept {
    return less || (!greater && equal);
}

}  // namespace WexoUtils
