#include "platform/clr/exception.h"

#include <string>

#include "platform/win/utf16.h"
#include "platform/win/utf8.h"

namespace Platform::Clr {

namespace {

std::string ToUtf8(const std::u16string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(Win32::Utf16ToWide(text.data(), text.size(), wide.data()));
    std::string out;
    out.reserve(wide.size());
    for (wchar_t c : wide) Win32::EncodeUtf8Char(c, [&](char byte) { out += byte; });
    return out;
}

}  // namespace

Exception::Exception(std::u16string message, HRESULT hresult)
    : message_(std::move(message)), utf8_(ToUtf8(message_)), hresult_(hresult) {}

}  // namespace Platform::Clr
