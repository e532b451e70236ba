// UTF-8 encoding and decoding, shared by the code-page layer, file names, the log and the
// runtime's exception texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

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

struct Utf8Char {
    char32_t c;     // the code point, U+FFFD when the sequence is ill-formed
    size_t length;  // bytes taken: the sequence, or its maximal ill-formed prefix (at least 1)
    bool valid;
};

// Decodes the sequence at the start of `s`, `n` > 0 bytes. Overlong forms, surrogates and values
// above U+10FFFF are ill-formed, so a valid result is always a scalar value.
inline Utf8Char DecodeUtf8Char(const unsigned char* s, size_t n) {
    const unsigned b0 = s[0];
    if (b0 < 0x80) return {b0, 1, true};
    size_t need;
    char32_t cp;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {0xFFFD, 1, false};
    }
    for (size_t k = 1; k <= need; ++k) {
        if (k >= n || s[k] < lo || s[k] > hi) return {0xFFFD, k, false};
        cp = (cp << 6) | (s[k] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, need + 1, true};
}

// UTF-8 of wide text; what is no scalar value becomes U+FFFD.
WEXO_EXPORT std::string WideToUtf8(std::wstring_view text);
// Wide text of UTF-8 bytes; each maximal ill-formed sequence becomes one U+FFFD.
WEXO_EXPORT std::wstring Utf8ToWide(std::string_view bytes);

}  // namespace Platform::Win32
