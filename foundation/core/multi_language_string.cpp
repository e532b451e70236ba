#include "foundation/core/multi_language_string.h"

#include <utility>

#include "foundation/strings/string_utils.h"

using WexoPlatform::WexoStringW;

namespace {

// Whether Parse would read the text as a list.
bool HasListShape(const WexoStringW& text) {
    if (!text.EndsWith(L"];") || !text.Contains(L':')) return false;
    return text.Find(L'[') > 0;
}

void AppendEntry(WexoStringW& out, const WexoStringW& code, WexoStringW text) {
    text.Replace(L"\\", L"\\\\");
    text.Replace(L"]", L"\\]");
    out += code;
    out += L":[";
    out += text;
    out += L"];";
}

}  // namespace

MultiLanguageString::MultiLanguageString(MultiLanguageString&& other) noexcept
    : m_map(std::move(other.m_map)) {
    other.m_map.clear();
}

MultiLanguageString& MultiLanguageString::operator=(MultiLanguageString&& other) noexcept {
    m_map.clear();
    m_map.swap(other.m_map);
    return *this;
}

WexoStringW MultiLanguageString::GetLangString(WexoStringW language) const {
    if (m_map.empty()) return WexoStringW();
    language.MakeLower();
    auto it = m_map.find(language);
    if (it != m_map.end()) return it->second;
    if (!language.IsEmpty()) {
        it = m_map.find(WexoStringW());
        if (it != m_map.end()) return it->second;
    }
    return m_map.begin()->second;
}

WexoStringW MultiLanguageString::GetLangStringOnly(WexoStringW language) const {
    language.MakeLower();
    auto it = m_map.find(language);
    return it != m_map.end() ? it->second : WexoStringW();
}

bool MultiLanguageString::HasLangString(WexoStringW language) const {
    language.MakeLower();
    return m_map.count(language) != 0;
}

WexoStringW MultiLanguageString::GetDefaultLangString() const {
    return GetLangString(WexoStringW());
}

void MultiLanguageString::SetLangString(WexoStringW language, WexoStringW text) {
    auto def = m_map.find(WexoStringW());
    if (!language.IsEmpty()) {
        language.MakeLower();
        if (def == m_map.end()) {
            if (!text.IsEmpty()) m_map.emplace(WexoStringW(), text);
        } else {
            const WexoStringW& previous = m_map[language];
            if (def->second == previous) {
                if (text.IsEmpty()) {
                    m_map.erase(def);
                } else {
                    def->second = text;
                }
            }
        }
    }
    if (!text.IsEmpty()) {
        m_map[language] = std::move(text);
    } else {
        m_map.erase(language);
    }
}

void MultiLanguageString::SetDefaultLangString(WexoStringW text) {
    SetLangString(WexoStringW(), std::move(text));
}

WexoStringW MultiLanguageString::ToString() const {
    WexoStringW out;
    if (m_map.size() == 1 && m_map.begin()->first.IsEmpty() &&
        !HasListShape(m_map.begin()->second)) {
        return m_map.begin()->second;
    }
    for (const auto& [code, text] : m_map) AppendEntry(out, code, text);
    return out;
}

void MultiLanguageString::Parse(WexoStringW text) {
    m_map.clear();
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
            entry.Replace(L"\\]", L"]");
            entry.Replace(L"\\\\", L"\\");
            SetLangString(code, std::move(entry));
            rest = WexoStringW(p + 2);
        }
        if (ok) return;
        m_map.clear();
    }
    if (!text.IsEmpty()) SetDefaultLangString(std::move(text));
}
