/*
 * Hashes wide text by sampling UTF-16 units at an even step, so the cost of hashing stays bounded
 * for long text, though text is still scanned once to count surrogate pairs.
 */
#include "foundation/core/string_hash.h"

namespace WexoUtils {

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// Feeds the low byte first, then the high byte; swapping them would change the hashes.
constexpr std::uint64_t HashUnit(std::uint16_t unit) noexcept {
    std::uint64_t h = kFnvOffset;
    h = (h ^ (unit & 0xffu)) * kFnvPrime;
    h = (h ^ (unit >> 8)) * kFnvPrime;
    return h;
}

constexpr bool IsSupplementary(wchar_t c) noexcept {
    return static_cast<std::uint32_t>(c) >= 0x10000u && static_cast<std::uint32_t>(c) <= 0x10ffffu;
}

// A value that is no code point becomes U+FFFD, as a conversion to UTF-16 would write it.
constexpr std::uint16_t BmpUnit(wchar_t c) noexcept {
    return static_cast<std::uint32_t>(c) > 0x10ffffu ? 0xfffdu : static_cast<std::uint16_t>(c);
}

}  // namespace

std::uint64_t HashWideString(const wchar_t* text, std::size_t length) noexcept {
    std::uint64_t seed = kWideStringHashSeed;
    if (!text || length == 0) return seed;

    std::size_t units = length;
    for (std::size_t i = 0; i < length; ++i) units += IsSupplementary(text[i]) ? 1 : 0;
    // Keeps samples to ten at most: 19 units give step 2 and ten samples, 25 give step 3 and nine.
    const std::size_t step = units / 10 + 1;

    // Without surrogate pairs, index and unit position agree, so the loop can jump straight
    // between samples.
    if (units == length) {
        for (std::size_t pos = 0; pos < length; pos += step)
            seed = hash_combine(seed, HashUnit(BmpUnit(text[pos])));
        return seed;
    }

    // Walk the UTF-16 form and hash the units that fall on the step.
    std::size_t pos = 0;
    std::size_t next = 0;
    auto visit = [&](std::uint16_t unit) {
        if (pos == next) {
            seed = hash_combine(seed, HashUnit(unit));
            next += step;
        }
        ++pos;
    };
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        if (IsSupplementary(text[i])) {
            const std::uint32_t v = c - 0x10000u;
            // For U+1F600, v is 0xf600, giving the units 0xd83d and 0xde00.
            visit(static_cast<std::uint16_t>(0xd800u + (v >> 10)));
            visit(static_cast<std::uint16_t>(0xdc00u + (v & 0x3ffu)));
        } else {
            visit(BmpUnit(text[i]));
        }
    }
    return seed;
}

}  // namespace WexoUtils
