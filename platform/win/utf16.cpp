/*
 * Decodes UTF-16 in one pass, joining surrogate pairs and replacing strays.
 */
#include "platform/win/utf16.h"

namespace Platform::Win32 {

size_t Utf16ToWide(const char16_t* units, size_t count, wchar_t* out) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; ++i consumes the second
            // unit.
            out[n++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out[n++] = 0xFFFD;
        } else {
            out[n++] = static_cast<wchar_t>(u);
        }
    }
    return n;
}

}  // namespace Platform::Win32
