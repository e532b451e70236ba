/*
 * Turns wide text into UTF-16 and back through the Win32 helpers.
 */
#include "platform/clr/managed_string.h"

#include "platform/win/utf16.h"

namespace Platform::Clr {

std::u16string ToManaged(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        char16_t units[2];
        out.append(units, static_cast<size_t>(Win32::WideToUtf16(c, units)));
    }
    return out;
}

std::wstring FromManaged(std::u16string_view text) {
    // A surrogate pair shrinks to one character, so the input length is enough room; resize trims
    // the rest.
    std::wstring out(text.size(), L'\0');
    out.resize(Win32::Utf16ToWide(text.data(), text.size(), out.data()));
    return out;
}

}  // namespace Platform::Clr
