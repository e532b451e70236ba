// One text per language under lower-cased codes, with the default text under the empty code,
// and its one-line text form "en:[Hello];de:[Hallo];".
#pragma once

#include <map>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

class WEXO_EXPORT MultiLanguageString {
public:
    using WexoStringW = WexoPlatform::WexoStringW;

    MultiLanguageString() = default;
    MultiLanguageString(const MultiLanguageString&) = default;
    MultiLanguageString(MultiLanguageString&& other) noexcept;
    MultiLanguageString& operator=(const MultiLanguageString&) = default;
    MultiLanguageString& operator=(MultiLanguageString&& other) noexcept;

    // The text of the language, else the default text, else the text of the smallest code.
    WexoStringW GetLangString(WexoStringW language) const;
    // The text stored under exactly this language, or "".
    WexoStringW GetLangStringOnly(WexoStringW language) const;
    bool HasLangString(WexoStringW language) const;
    WexoStringW GetDefaultLangString() const;

    // An empty text erases the entry. The default text follows a language whose text it
    // equalled, and is created by the first language set.
    void SetLangString(WexoStringW language, WexoStringW text);
    void SetDefaultLangString(WexoStringW text);

    // The text form; a value holding only a default text is that text alone, unless the text
    // would read back as a list.
    WexoStringW ToString() const;
    // Replaces the content from a text form; text that is not a well-formed list becomes, whole,
    // the default text.
    void Parse(WexoStringW text);

    const std::map<WexoStringW, WexoStringW>& GetMap() const noexcept { return map_; }

    friend bool operator==(const MultiLanguageString& a, const MultiLanguageString& b) {
        return a.map_ == b.map_;
    }

private:
    std::map<WexoStringW, WexoStringW> map_;
};
