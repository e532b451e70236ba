// UTF-8 encoding of one code point, shared by the code-page layer, file names and the log.
#pragma once

#include <cstdint>

namespace Platform::Win32 {

// Hands the UTF-8 bytes of `c` to `put`, one call a byte. `c` must be a Unicode scalar value.
template <class Put>
inline void EncodeUtf8Char(char32_t c, Put&& put) {
    if (c < 0x80) {
        put(static_cast<char>(c));
    } else if (c < 0x800) {
        put(static_cast<char>(0xC0 | (c >> 6)));
        put(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        put(static_cast<char>(0xE0 | (c >> 12)));
        put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        put(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        put(static_cast<char>(0xF0 | (c >> 18)));
        put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        put(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// True for code points that UTF-8 and UTF-16 can carry (no surrogates, at most U+10FFFF).
constexpr bool IsScalarValue(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace Platform::Win32
