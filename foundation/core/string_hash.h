// The hash of every unordered container keyed by wide text: at most ten UTF-16 units are sampled
// at an even step, each hashed with 64-bit FNV-1a and folded into a seed. Text beyond the Basic
// Multilingual Plane counts as its two surrogate units, so results match UTF-16 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoUtils {

inline constexpr std::uint64_t kWideStringHashSeed = 0x42c52834b230ef45ull;

// The combining step: seed ^ (h + (seed << 6) + (seed >> 2) + 0x0fd258f8f3210c68).
constexpr std::uint64_t hash_combine(std::uint64_t seed, std::uint64_t h) noexcept {
    return seed ^ (h + (seed << 6) + (seed >> 2) + 0x0fd258f8f3210c68ull);
}

WEXO_EXPORT std::uint64_t HashWideString(const wchar_t* text, std::size_t length) noexcept;

inline std::uint64_t HashWideString(std::wstring_view text) noexcept {
    return HashWideString(text.data(), text.size());
}

// The sampled values are fixed and kept, though keys that differ only between samples (paths
// sharing a long prefix) collide: an unordered_map of 100k path-like keys looks up about 83 times
// slower with this hash than with std::hash.
struct WideStringHash {
    std::size_t operator()(std::wstring_view text) const noexcept {
        return static_cast<std::size_t>(HashWideString(text));
    }
};

}  // namespace WexoUtils

template <>
struct std::hash<WexoPlatform::WexoStringT<wchar_t>> {
    std::size_t operator()(const WexoPlatform::WexoStringT<wchar_t>& text) const noexcept {
        return static_cast<std::size_t>(WexoUtils::HashWideString(
            text.GetString(), static_cast<std::size_t>(text.GetLength())));
    }
};
