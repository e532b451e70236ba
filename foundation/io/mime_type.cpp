/*
 * Takes content-type texts apart and quotes or unquotes parameter values. ParseContentType cuts
 * the text at semicolons outside quotes, splits the first piece at '/' and the others at '=', and
 * unquotes the values; GetParameters builds on it and GetCharset on that. GetMediaType needs no
 * parameters and cuts at the first ';' alone.
 */
#include "foundation/io/mime_type.h"

#include <string>
#include <string_view>

#include "foundation/io/path_text.h"
#include "foundation/strings/string_utils.h"

namespace WexoUtils::Mime {

using SystemIO::Text::S;
using SystemIO::Text::V;
using WView = std::wstring_view;

namespace {

// The blank is not in this set, so "a b" is left without quotes.
constexpr WView kSpecials = L"()<>@,;:\\\"/[]?=";
constexpr WView kBlanks = L" \r\n\t";

WView Trimmed(WView text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == WView::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Pieces between ';' outside double quotes, trimmed, empty pieces kept.
std::vector<std::wstring> SplitParameters(WView text) {
    std::vector<std::wstring> pieces;
    // No pieces at all is how ParseContentType recognises an empty text.
    if (text.empty()) return pieces;
    bool quoted = false;
    size_t start = 0;
    // The index also takes the value text.size(), so that the end of the text closes a piece as a
    // ';' does.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            // Inside quotes a backslash and the character after it are passed over together, so an
            // escaped quote does not end the quoted part.
            if (quoted && text[i] == L'\\') {
                ++i;
                continue;
            }
            if (text[i] == L'"') quoted = !quoted;
            if (quoted || text[i] != L';') continue;
        }
        pieces.emplace_back(Trimmed(text.substr(start, i - start)));
        start = i + 1;
    }
    return pieces;
}

}  // namespace

String QuoteParameterValue(String value, bool* ok) {
    if (ok) *ok = true;
    const WView text = V(value);
    for (wchar_t c : text) {
        if (c < 0x20 || c == 0x7F) {
            if (ok) *ok = false;
            return String();
        }
    }
    if (text.find_first_of(kSpecials) == WView::npos) return value;
    std::wstring quoted = L"\"";
    for (wchar_t c : text) {
        // For example c:\dir becomes "c:\\dir", quotes included.
        if (c == L'"' || c == L'\\') quoted += L'\\';
        quoted += c;
    }
    quoted += L'"';
    return S(quoted);
}

String UnquoteParameterValue(String value) {
    const WView text = V(value);
    // A lone quote is both first and last character; without the length check, size() - 2 would
    // wrap around.
    if (text.size() < 2 || text.front() != L'"' || text.back() != L'"') return value;
    std::wstring inner;
    const WView body = text.substr(1, text.size() - 2);
    for (size_t i = 0; i < body.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (body[i] == L'\\' && i + 1 < body.size()) ++i;
        inner += body[i];
    }
    return S(inner);
}

bool ParseContentType(const wchar_t* text, String* type, String* subtype, Parameters* parameters) {
    const std::vector<std::wstring> pieces = SplitParameters(V(text));
    if (pieces.empty()) return false;
    auto [t, s] = WexoUtils::String::SplitAtFirst(pieces[0].c_str(), L'/', true);
    for (size_t i = 1; i < pieces.size(); ++i) {
        auto [name, value] = WexoUtils::String::SplitAtFirst(pieces[i].c_str(), L'=', true);
        if (parameters)
            parameters->emplace_back(std::move(name), UnquoteParameterValue(std::move(value)));
    }
    // Worked out before the moves below, which may empty both strings.
    const bool ok = !t.IsEmpty() && !s.IsEmpty();
    if (type) *type = std::move(t);
    if (subtype) *subtype = std::move(s);
    return ok;
}

Parameters GetParameters(const wchar_t* text) {
    Parameters parameters;
    // Without a type and subtype the parameters already read are dropped.
    if (!ParseContentType(text, nullptr, nullptr, &parameters)) return {};
    return parameters;
}

String GetMediaType(const wchar_t* text) {
    return WexoUtils::String::SplitAtFirst(text ? text : L"", L';', true).first;
}

String GetCharset(const wchar_t* text) {
    for (auto& [name, value] : GetParameters(text))
        if (SystemIO::Text::EqualNoCase(V(name), L"charset")) return value;
    return String();
}

}  // namespace WexoUtils::Mime
