#include "foundation/core/any.h"

namespace WexoUtils {

namespace {

// A key whose order is that of the character's UTF-16 form: U+E000..U+FFFF move above the
// characters beyond the Basic Multilingual Plane, whose lead surrogates come first.
std::uint32_t Utf16OrderKey(wchar_t c) noexcept {
    const auto v = static_cast<std::uint32_t>(c);
    return v >= 0xe000u && v <= 0xffffu ? v + 0x200000u : v;
}

}  // namespace

bool details::WideTextLess(const wchar_t* a, std::int32_t aLength, const wchar_t* b,
                           std::int32_t bLength) noexcept {
    if (!a) aLength = 0;
    if (!b) bLength = 0;
    const std::int32_t n = aLength < bLength ? aLength : bLength;
    for (std::int32_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        return Utf16OrderKey(a[i]) < Utf16OrderKey(b[i]);
    }
    return aLength < bLength;
}

// The buffer holds the table pointer of an in-place holder and a value of up to 8 bytes, or the
// pointer to a heap holder; the heap flag follows it.
static_assert(sizeof(Any::DataBuffer) == 24);
static_assert(sizeof(Any::Holder<double, true, true>) == Any::DataBuffer::kSize);
static_assert(Any::DataBuffer::kInPlace<double> && !Any::DataBuffer::kInPlace<GUID>);

}  // namespace WexoUtils
