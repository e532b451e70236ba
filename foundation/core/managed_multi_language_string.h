// The managed face of MultiLanguageString: owns a native object, takes and answers managed
// (UTF-16) strings. Dispose releases the native object once; the destructor disposes.
#pragma once

#include <string>

#include "foundation/core/multi_language_string.h"
#include "platform/export.h"

namespace WexoInterop {

class WEXO_EXPORT MultiLanguageString {
public:
    MultiLanguageString();
    explicit MultiLanguageString(const ::MultiLanguageString& refMultLangStr);
    ~MultiLanguageString();
    MultiLanguageString(const MultiLanguageString&) = delete;
    MultiLanguageString& operator=(const MultiLanguageString&) = delete;

    // Texts are read up to their first NUL. Every member but Dispose and GetMultLangStr
    // throws Platform::Clr::InvalidOperationException once the object is disposed.
    std::u16string GetLangString(const std::u16string& language) const;
    std::u16string GetLangStringOnly(const std::u16string& language) const;
    std::u16string GetDefaultLangString() const;
    bool HasLangString(const std::u16string& str) const;
    void SetLangString(const std::u16string& language, const std::u16string& str);
    void SetDefaultLangString(const std::u16string& str);
    void Parse(const std::u16string& str);
    std::u16string ToString() const;

    // The native object, for callers that pass it on; null once disposed.
    ::MultiLanguageString* GetMultLangStr() const noexcept { return m_pMultLangStr; }

    void Dispose() noexcept;

private:
    ::MultiLanguageString& Native() const;

    ::MultiLanguageString* m_pMultLangStr;
};

}  // namespace WexoInterop
