/*
 * Converts whole strings between wide text and UTF-8 by running the header's one-character coder
 * in a loop. One wchar_t carries one code point, and bad input is replaced, so a conversion never
 * stops halfway.
 */
#include "platform/win/utf8.h"

namespace Platform::Win32 {

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<char32_t>(wc);
        EncodeUtf8Char(IsScalarValue(c) ? c : 0xFFFD, [&](char byte) { out += byte; });
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const Utf8Char d = DecodeUtf8Char(p + i, bytes.size() - i);
        out += static_cast<wchar_t>(d.c);
        i += d.length;
    }
    return out;
}

}  // namespace Platform::Win32
