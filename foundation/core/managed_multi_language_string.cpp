#include "foundation/core/managed_multi_language_string.h"

#include <stdexcept>

namespace WexoInterop {
namespace {

using WexoPlatform::WexoStringW;

// Managed text up to its first NUL, pairs of surrogates joined into one character.
WexoStringW FromManaged(const std::u16string& text) {
    WexoStringW out;
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.AppendChar(static_cast<wchar_t>(c));
    }
    return out;
}

std::u16string ToManaged(const WexoStringW& text) {
    std::u16string out;
    for (const wchar_t* p = text.GetString(); *p; ++p) {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c);
        }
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
    if (!m_pMultLangStr) throw std::logic_error("MultiLanguageString has been disposed");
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
