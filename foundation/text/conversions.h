// Explicit conversions between wide text and narrow text in a code page, and the text of a
// Win32-style error code.
#pragma once

#include <cstdint>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoUtils {

namespace String {

// Narrow text of a NUL-terminated wide text in the given code page; empty for null or empty text.
WEXO_EXPORT WexoPlatform::WexoStringT<char> WideToMultiByte(const wchar_t* text, uint32_t codePage);
// Wide text of `length` bytes in the given code page (a negative length reads to the NUL).
// Byte sequences that are not valid in the code page become U+FFFD.
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> MultiByteToWide(const char* bytes, int length,
                                                               uint32_t codePage);
// MultiByteToWide of a NUL-terminated UTF-8 text.
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> Utf8ToWide(const char* text);
// Room for `extra` characters after the text's end, for text whose size comes from outside:
// throws std::bad_alloc when the text could not hold them, where the string class would end the
// process. The caller sets the new length with ReleaseBufferSetLength.
WEXO_EXPORT wchar_t* RoomToAppend(WexoPlatform::WexoStringT<wchar_t>& text, size_t extra);

}  // namespace String

// The message text of an error code, empty when the system has none. A module list naming
// "WININET.DLL" answers the Internet functions' own English texts for their codes; other texts
// come from the C library's messages, whatever the language. The caller's last error is kept.
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> GetSystemErrorMessage(
    uint32_t code, const wchar_t* modules = nullptr, uint16_t language = 0x400);

}  // namespace WexoUtils
