/*
 * Keeps texts in a sorted map and converts that map to and from a one-line list. Codes are
 * lower-cased on the way in and on lookup, so the two agree. Changes go through SetLangString,
 * also those made by Parse, and it stores no empty text; the default sits under the empty code,
 * which sorts first.
 */
#include "foundation/core/multi_language_string.h"

#include <utility>

#include "foundation/strings/string_utils.h"

using WexoPlatform::WexoStringW;

namespace {

// Whether Parse would read the text as a list.
bool HasListShape(const WexoStringW& text) {
    // A loose test that malformed lists pass too. ToString uses the same test, so a default text
    // that Parse would take for a list is written as one.
    if (!text.EndsWith(L"];") || !text.Contains(L':')) return false;
    return text.Find(L'[') > 0;
}

void AppendEntry(WexoStringW& out, const WexoStringW& code, WexoStringW text) {
    // Backslashes go first; otherwise those added before brackets would be doubled. a]b\c becomes
    // a\]b\\c.
    text.Replace(L"\\", L"\\\\");
    text.Replace(L"]", L"\\]");
    out += code;
    out += L":[";
    out += text;
    out += L"];";
}

}  // namespace

MultiLanguageString::MultiLanguageString(MultiLanguageString&& other) noexcept
    : map_(std::move(other.map_)) {
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
    other.map_.clear();
}

MultiLanguageString& MultiLanguageString::operator=(MultiLanguageString&& other) noexcept {
    map_.clear();
    map_.swap(other.map_);
    return *this;
}

WexoStringW MultiLanguageString::GetLangString(WexoStringW language) const {
    if (map_.empty()) return WexoStringW();
    language.MakeLower();
    auto it = map_.find(language);
    if (it != map_.end()) return it->second;
    if (!language.IsEmpty()) {
        // An empty language was already looked up above, hence the guard.
        it = map_.find(WexoStringW());
        if (it != map_.end()) return it->second;
    }
    return map_.begin()->second;
}

WexoStringW MultiLanguageString::GetLangStringOnly(WexoStringW language) const {
    language.MakeLower();
    auto it = map_.find(language);
    return it != map_.end() ? it->second : WexoStringW();
}

bool MultiLanguageString::HasLangString(WexoStringW language) const {
    language.MakeLower();
    return map_.count(language) != 0;
}

WexoStringW MultiLanguageString::GetDefaultLangString() const {
    return GetLangString(WexoStringW());
}

void MultiLanguageString::SetLangString(WexoStringW language, WexoStringW text) {
    auto def = map_.find(WexoStringW());
    if (!language.IsEmpty()) {
        language.MakeLower();
        if (def == map_.end()) {
            if (!text.IsEmpty()) map_.emplace(WexoStringW(), text);
        } else {
            // Adds an empty entry when the language is new. It cannot equal the default, which is
            // not stored empty, and the end of the method fills or erases it. Inserting into a map
            // leaves def valid.
            const WexoStringW& previous = map_[language];
            if (def->second == previous) {
                if (text.IsEmpty()) {
                    map_.erase(def);
                } else {
                    def->second = text;
                }
            }
        }
    }
    if (!text.IsEmpty()) {
        map_[language] = std::move(text);
    } else {
        map_.erase(language);
    }
}

void MultiLanguageString::SetDefaultLangString(WexoStringW text) {
    SetLangString(WexoStringW(), std::move(text));
}

WexoStringW MultiLanguageString::ToString() const {
    WexoStringW out;
    if (map_.size() == 1 && map_.begin()->first.IsEmpty() && !HasListShape(map_.begin()->second)) {
        return map_.begin()->second;
    }
    // The default comes first in the list, so Parse sets it before the languages and does not
    // derive it from one of them.
    for (const auto& [code, text] : map_) AppendEntry(out, code, text);
    return out;
}

void MultiLanguageString::Parse(WexoStringW text) {
    map_.clear();
    // Entries are stored as they are read. If a later one is malformed the map is cleared and the
    // untouched text becomes the default, so "en:[x];de:y];" leaves no "en" behind.
    if (HasListShape(text)) {
        bool ok = true;
        WexoStringW rest = text;
        while (!rest.IsEmpty()) {
            auto [code, after] = WexoUtils::String::SplitAtFirst(rest.GetString(), L':', false);
            if (after.IsEmpty() || after[0] != L'[') {
                ok = false;
                break;
            }
            const wchar_t* value = after.GetString() + 1;
            const wchar_t* p = value;
            while (*p) {
                // Skips an escaped character, so \] does not end the value. The p[1] check keeps a
                // final backslash from carrying p past the NUL.
                if (*p == L'\\' && p[1] != 0) {
                    p += 2;
                } else if (*p == L']') {
                    break;
                } else {
                    ++p;
                }
            }
            if (p[0] != L']' || p[1] != L';') {
                ok = false;
                break;
            }
            WexoStringW entry(value, static_cast<int32_t>(p - value));
            // The reverse of the order in AppendEntry: brackets first, then backslashes.
            entry.Replace(L"\\]", L"]");
            entry.Replace(L"\\\\", L"\\");
            SetLangString(code, std::move(entry));
            rest = WexoStringW(p + 2);
        }
        if (ok) return;
        map_.clear();
    }
    if (!text.IsEmpty()) SetDefaultLangString(std::move(text));
}
