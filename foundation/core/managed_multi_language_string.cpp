#include "foundation/core/managed_multi_language_string.h"

#include <algorithm>

#include "platform/clr/exception.h"
#include "platform/win/utf16.h"

namespace WexoInterop {
namespace {

using WexoPlatform::WexoStringW;

// Managed text up to its first NUL.
WexoStringW FromManaged(const std::u16string& text) {
    const size_t units = std::min(text.size(), text.find(u'\0'));
    WexoStringW out;
    if (units == 0) return out;
    wchar_t* buffer = out.GetBuffer(static_cast<int32_t>(units));
    out.ReleaseBufferSetLength(
        static_cast<int32_t>(Platform::Win32::Utf16ToWide(text.data(), units, buffer)));
    return out;
}

std::u16string ToManaged(const WexoStringW& text) {
    std::u16string out;
    for (const wchar_t* p = text.GetString(); *p; ++p) {
        char16_t units[2];
        out.append(units, Platform::Win32::WideToUtf16(*p, units));
    }
    return out;
}

}  // namespace

MultiLanguageString::MultiLanguageString() : m_pMultLangStr(new ::MultiLanguageString()) {}

MultiLanguageString::MultiLanguageString(const ::MultiLanguageString& refMultLangStr)
    : m_pMultLangStr(new ::MultiLanguageString(refMultLangStr)) {}

MultiLanguageString::~MultiLanguageString() { Dispose(); }

void MultiLanguageString::Dispose() noexcept {
    delete m_pMultLangStr;
    m_pMultLangStr = nullptr;
}

::MultiLanguageString& MultiLanguageString::Native() const {
    if (!m_pMultLangStr) {
        throw Platform::Clr::InvalidOperationException(u"MultiLanguageString has been disposed");
    }
    return *m_pMultLangStr;
}

std::u16string MultiLanguageString::GetLangString(const std::u16string& language) const {
    return ToManaged(Native().GetLangString(FromManaged(language)));
}

std::u16string MultiLanguageString::GetLangStringOnly(const std::u16string& language) const {
    return ToManaged(Native().GetLangStringOnly(FromManaged(language)));
}

std::u16string MultiLanguageString::GetDefaultLangString() const {
    return ToManaged(Native().GetDefaultLangString());
}

bool MultiLanguageString::HasLangString(const std::u16string& str) const {
    return Native().HasLangString(FromManaged(str));
}

void MultiLanguageString::SetLangString(const std::u16string& language, const std::u16string& str) {
    Native().SetLangString(FromManaged(language), FromManaged(str));
}

void MultiLanguageString::SetDefaultLangString(const std::u16string& str) {
    Native().SetDefaultLangString(FromManaged(str));
}

void MultiLanguageString::Parse(const std::u16string& str) { Native().Parse(FromManaged(str)); }

std::u16string MultiLanguageString::ToString() const { return ToManaged(Native().ToString()); }

}  // namespace WexoInterop
