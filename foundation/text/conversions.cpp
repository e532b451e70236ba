/*
 * Converts between wide text and code-page bytes, and builds the message text of an error code.
 * Both converters write straight into the result string's buffer, first at a guessed size and
 * then, if that is too small, at a measured one. Error messages come from the Internet texts when
 * the module list asks for them, otherwise from the C library by way of an errno value and
 * Utf8ToWide.
 */
#include "foundation/text/conversions.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <type_traits>

#include "platform/win/codepage.h"
#include "platform/win/last_error.h"
#include "platform/win/wininet.h"

namespace WexoUtils {

namespace String {

namespace {

// The converters count in int; a longer text is cut at INT_MAX instead of wrapping to a negative
// length.
int ClampedLength(size_t n) {
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

}  // namespace

WexoPlatform::WexoStringT<char> WideToMultiByte(const wchar_t* text, uint32_t codePage) {
    WexoPlatform::WexoStringT<char> out;
    if (text == nullptr || *text == L'\0') return out;
    const int length = ClampedLength(std::wcslen(text));
    // Most text fits in one byte per character; measure only when it does not.
    char* buffer = out.GetBuffer(length);
    int written = WideCharToMultiByte(codePage, 0, text, length, buffer, length, nullptr, nullptr);
    // Zero can mean other failures too, so only this error leads to a retry. For U+00E9 in UTF-8
    // the guess is 1 byte, the call fails, and the measured size is 2.
    if (written == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        const int needed =
            WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
        if (needed > 0) {
            buffer = out.GetBuffer(needed);
            written =
                WideCharToMultiByte(codePage, 0, text, length, buffer, needed, nullptr, nullptr);
        }
    }
    // Reached after success and failure alike, as the buffer must be released either way. A
    // counted conversion writes no terminator, so the length is given explicitly; failure leaves
    // the text empty.
    out.ReleaseBufferSetLength(written > 0 ? written : 0);
    return out;
}

WexoPlatform::WexoStringT<wchar_t> MultiByteToWide(const char* bytes, int length,
                                                   uint32_t codePage) {
    WexoPlatform::WexoStringT<wchar_t> out;
    if (bytes == nullptr || length == 0) return out;
    // Counting here, rather than passing -1 on, keeps the terminating NUL out of the result.
    if (length < 0) length = ClampedLength(std::strlen(bytes));
    // Needed again, since a negative length on "" has just become 0, which the converter takes as
    // an error.
    if (length == 0) return out;
    wchar_t* buffer = out.GetBuffer(length);
    int written = MultiByteToWideChar(codePage, 0, bytes, length, buffer, length);
    if (written == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        const int needed = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
        if (needed > 0) {
            buffer = out.GetBuffer(needed);
            written = MultiByteToWideChar(codePage, 0, bytes, length, buffer, needed);
        }
    }
    out.ReleaseBufferSetLength(written > 0 ? written : 0);
    return out;
}

wchar_t* RoomToAppend(WexoPlatform::WexoStringT<wchar_t>& text, size_t extra) {
    const auto length = static_cast<size_t>(text.GetLength());
    // Subtracting keeps the check itself from overflowing: with 10 characters held, INT_MAX - 10
    // is the largest extra accepted.
    if (extra > static_cast<size_t>(INT_MAX) - length) throw std::bad_alloc();
    const auto capacity = static_cast<int>(length + extra);
    if (!text.TryPreallocate(capacity)) throw std::bad_alloc();
    // Points just past the existing characters, which stay in place.
    return text.GetBuffer(capacity) + length;
}

WexoPlatform::WexoStringT<wchar_t> Utf8ToWide(const char* text) {
    if (text == nullptr || *text == '\0') return {};
    return MultiByteToWide(text, ClampedLength(std::strlen(text)), CP_UTF8);
}

}  // namespace String

namespace {

// strerror_r comes in a GNU form (answers a pointer) and an XSI form (fills the buffer).
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
// The GNU form may answer a fixed string and leave the buffer untouched, so its result is what
// counts.
[[maybe_unused]] const char* ErrorText(const char* result, const char*) { return result; }

// True when the comma-separated module list names the Internet functions' module.
bool NamesWinINet(const wchar_t* modules) {
    if (!modules) return false;
    static constexpr wchar_t kModule[] = L"wininet.dll";
    const wchar_t* p = modules;
    while (*p) {
        while (*p == L' ' || *p == L',') ++p;
        const wchar_t* start = p;
        while (*p && *p != L',') ++p;
        const wchar_t* end = p;
        while (end > start && end[-1] == L' ') --end;
        // Compares one trimmed entry, folding ASCII capitals. Both sides must end together:
        // "wininet.dllx" has a character left over, and "wininet" leaves ".dll" unmatched.
        size_t i = 0;
        for (; start + i < end && kModule[i]; ++i) {
            wchar_t c = start[i];
            if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
            if (c != kModule[i]) break;
        }
        if (start + i == end && !kModule[i]) return true;
    }
    return false;
}

}  // namespace

WexoPlatform::WexoStringT<wchar_t> GetSystemErrorMessage(uint32_t code, const wchar_t* modules,
                                                         uint16_t) {
    // Taken before anything else runs, because the lookups and string work below may change the
    // last error; it is put back just before returning.
    const DWORD saved = GetLastError();
    WexoPlatform::WexoStringT<wchar_t> message;
    const wchar_t* internet =
        NamesWinINet(modules) ? Platform::Win32::InternetErrorMessage(code) : nullptr;
    if (internet) {
        message = internet;
    } else if (const int err = Platform::Win32::ErrnoFromError(code); err != 0) {
        char buffer[256] = {};
        if (const char* text = ErrorText(strerror_r(err, buffer, sizeof buffer), buffer))
            message = String::Utf8ToWide(text);
    }
    // Message texts end with a line end, as the system's message tables hold them.
    if (!message.IsEmpty()) message += L"\r\n";
    SetLastError(saved);
    return message;
}

}  // namespace WexoUtils
