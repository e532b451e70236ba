/*
 * Converts file names between UTF-8 bytes and wide text, and lists a folder as sorted wide names.
 * Bytes that are not valid UTF-8 travel as code points from U+DC80 to U+DCFF, which ToUtf8 and
 * FromUtf8 must map the same way for a listed name to open the same file again.
 */
#include "foundation/io/native_path.h"

#include <algorithm>

#include "platform/win/file_system.h"
#include "platform/win/utf8.h"

namespace SystemIO::Native {

std::string ToUtf8(std::wstring_view text, bool keep_raw) {
    if (!keep_raw) return Platform::Win32::WideToUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Runs of ASCII, most of a path, are copied at once.
        size_t end = i;
        while (end < text.size() && static_cast<char32_t>(text[end]) < 0x80) ++end;
        // An empty run means that text[i] is not ASCII, and the code below converts that one
        // character.
        if (end > i) {
            const size_t at = out.size();
            out.resize(at + (end - i));
            for (size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(text[k]);
            i = end;
            continue;
        }
        const auto c = static_cast<char32_t>(text[i++]);
        // U+DCE9 gives back the byte 0xE9. The range starts at 0x80 because smaller bytes are
        // ASCII and never need the escape.
        if (c >= 0xDC80 && c <= 0xDCFF)
            out += static_cast<char>(c - 0xDC00);
        else
            Platform::Win32::EncodeUtf8Char(Platform::Win32::IsScalarValue(c) ? c : 0xFFFD,
                                            [&](char byte) { out += byte; });
    }
    return out;
}

// A byte that starts no well-formed sequence stands for itself: escaped when keeping raw bytes,
// U+FFFD otherwise, one character a byte.
std::wstring FromUtf8(std::string_view bytes, bool keep_raw) {
    std::wstring out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const Platform::Win32::Utf8Char d =
            Platform::Win32::DecodeUtf8Char(p + i, bytes.size() - i);
        if (d.valid) {
            // One element holds the whole code point, which relies on a 32-bit wchar_t.
            out += static_cast<wchar_t>(d.c);
            i += d.length;
        } else {
            out += keep_raw ? static_cast<wchar_t>(0xDC00 + p[i]) : static_cast<wchar_t>(0xFFFD);
            // Moves on by a single byte, so a valid sequence right after a bad byte is still read.
            ++i;
        }
    }
    return out;
}

}  // namespace SystemIO::Native

namespace SystemIO::Native {

bool ListFolder(const std::string& folder, std::vector<std::wstring>& names) {
    // Cleared before the folder is read, so a failure leaves no names from an earlier call.
    names.clear();
    std::vector<std::string> native;
    if (!Platform::Win32::ListFolder(folder.c_str(), native)) return false;
    names.reserve(native.size());
    for (const auto& name : native) names.push_back(FromUtf8(name));
    // Sorted after the conversion, because escaped bytes order differently as wide text: the byte
    // 0xFF follows every valid sequence, but U+DCFF comes before U+10000.
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace SystemIO::Native
