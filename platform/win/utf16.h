// UTF-16 at the boundary of stored formats: wide text holds one code point per character.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "platform/win/utf8.h"

namespace Platform::Win32 {

// Writes the code points of `count` UTF-16 units to `out`, which has room for `count`
// characters, and answers how many were written; a lone surrogate becomes U+FFFD.
WEXO_EXPORT size_t Utf16ToWide(const char16_t* units, size_t count, wchar_t* out);

// The UTF-16 units of one character into `units` (room for two); answers 1 or 2. What is no
// Unicode scalar value (a surrogate, a value above U+10FFFF) becomes U+FFFD, so the units are
// always well-formed.
inline int WideToUtf16(wchar_t c, char16_t units[2]) {
    auto v = static_cast<uint32_t>(c);
    if (!IsScalarValue(v)) v = 0xFFFD;
    if (v < 0x10000) {
        units[0] = static_cast<char16_t>(v);
        return 1;
    }
    v -= 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    return 2;
}

}  // namespace Platform::Win32
