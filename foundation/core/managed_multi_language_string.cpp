/*
 * Forwards calls on managed UTF-16 strings to a native MultiLanguageString that the object owns.
 * Arguments are converted on the way in and results on the way out, while language rules stay in
 * the native class. Calls go through Native(), which turns use after Dispose into an exception.
 */
#include "foundation/core/managed_multi_language_string.h"

#include "foundation/strings/managed_text.h"
#include "platform/clr/exception.h"
#include "platform/clr/managed_string.h"

namespace WexoInterop {
namespace {

using WexoPlatform::WexoStringW;

// The native calls take terminated text, so they see a managed string up to its first NUL.
WexoStringW FromManaged(const std::u16string& text) {
    // Going through c_str() is what cuts the text: the new string is built up to the first NUL, so
    // "Hallo\0rest" becomes "Hallo".
    return WexoStringW(Platform::Clr::FromManaged(text).c_str());
}

}  // namespace

// The leading :: picks the native class; without it the name would mean this wrapper.
MultiLanguageString::MultiLanguageString() : m_pMultLangStr(new ::MultiLanguageString()) {}

// Copies the native value, so the caller keeps its own object and later changes to either do not
// show in the other.
MultiLanguageString::MultiLanguageString(const ::MultiLanguageString& refMultLangStr)
    : m_pMultLangStr(new ::MultiLanguageString(refMultLangStr)) {}

MultiLanguageString::~MultiLanguageString() { Dispose(); }

// Setting the pointer to null makes a second call, or the destructor after an explicit call,
// delete null, which does nothing. Pointers handed out by GetMultLangStr dangle from here on.
void MultiLanguageString::Dispose() noexcept {
    delete m_pMultLangStr;
    m_pMultLangStr = nullptr;
}

::MultiLanguageString& MultiLanguageString::Native() const {
    // The one check for a disposed object; a new forwarding method should reach the native object
    // through here and not through the pointer.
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
