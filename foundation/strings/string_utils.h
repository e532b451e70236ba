// Free functions over the string classes: splitting, unique numbered names, number and boolean
// text, and regular expressions (ECMAScript syntax over PCRE2, safe on long subjects).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/delegate.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoUtils::String {

using WexoPlatform::WexoStringA;
using WexoPlatform::WexoStringW;

// Cuts text at every separator (a separator of 0 keeps the text whole). removeEmpty drops
// pieces of length 0 before trim trims the others (blank, CR, LF, TAB). A null text gives none.
WEXO_EXPORT std::vector<WexoStringW> Split(const wchar_t* text, wchar_t separator, bool trim,
                                           bool removeEmpty);

// The pieces of Split(text, separator, true, true) read as numbers.
template <typename T>
std::vector<T> Split(const wchar_t* text, wchar_t separator);
template <>
WEXO_EXPORT std::vector<double> Split<double>(const wchar_t* text, wchar_t separator);

// The text before the first separator and all after it; the whole text and "" without one.
WEXO_EXPORT std::pair<WexoStringW, WexoStringW> SplitAtFirst(const wchar_t* text, wchar_t separator,
                                                             bool trim);

// The non-empty pieces of text between separators.
WEXO_EXPORT std::vector<WexoStringA> SplitNarrow(const char* text, char separator);

// Key and value around the first '='.
WEXO_EXPORT std::pair<WexoStringA, WexoStringA> SplitKeyValue(const char* text);

// "Tray 12  " -> ("Tray ", "12  "): the trailing digits with the blanks after them.
WEXO_EXPORT std::pair<WexoStringW, WexoStringW> SplitTrailingNumber(WexoStringW name);

// Adds one to a decimal text in place: "099" -> "100", "a9" -> "10", "" -> "1".
WEXO_EXPORT void IncrementNumberText(WexoStringW& number);

// The name itself, or the name with its trailing number raised until isTaken answers false.
WEXO_EXPORT WexoStringW MakeUniqueName(WexoStringW name,
                                       WexoUtils::Delegate<bool(const WexoStringW&)> isTaken);

// Number text as the C runtime reads it: leading white space, a sign, digits up to the first
// other character; 0 without a number. Integers saturate at the limits of their type
// (Int64FromString is _wtoi64). The process locale is never followed.
WEXO_EXPORT int IntFromString(const WexoStringW& text);
WEXO_EXPORT int64_t Int64FromString(const WexoStringW& text);
WEXO_EXPORT double DblFromString(const WexoStringW& text);
WEXO_EXPORT int IntFromCString(const char* text);
// atoll: saturates at INT64_MIN and INT64_MAX.
WEXO_EXPORT int64_t Int64FromCString(const char* text);
// atof; a null text is 0.
WEXO_EXPORT double DblFromCString(const char* text);

// Invariant text of a double: at most 15 significant digits, '.' as the decimal separator,
// the shortest form, an exponent ("1E+16", "1E-05") below 1e-4 and from 1e15 on. -0 is "0",
// and the values without digits are "NaN", "Infinity" and "-Infinity".
WEXO_EXPORT WexoStringA DblToString(double value);
WEXO_EXPORT WexoStringA BoolToString(bool value);

// A compiled regular expression in ECMAScript syntax, as far as PCRE2 gives it. Copies share
// the compiled form. A bad pattern throws std::regex_error; so does a match that runs past the
// match limit instead of exhausting the stack.
class WEXO_EXPORT Regex {
public:
    explicit Regex(const wchar_t* pattern);
    Regex(const wchar_t* pattern, int32_t length);

    // Whether the pattern matches the whole text.
    bool FullMatch(const wchar_t* text, int32_t length) const;
    // Every match replaced by replacement, with "$&", "$1" .. "$99", "$`", "$'" and "$$".
    std::wstring ReplaceAll(const wchar_t* text, const wchar_t* replacement) const;

    struct Compiled;

private:
    std::shared_ptr<const Compiled> compiled_;
};

// Whether the pattern matches all length characters of text (a full match, not a search).
WEXO_EXPORT bool RegexMatch(const wchar_t* text, int32_t textLength, const wchar_t* pattern,
                            int32_t patternLength);
// Every match of expression in text replaced; callers keep expressions in function-local statics.
WEXO_EXPORT std::wstring RegexReplace(const wchar_t* text, const Regex& expression,
                                      const wchar_t* replacement);

// One-character constants built on first use: U+2402 and U+2403.
WEXO_EXPORT const WexoStringW& kstrStartOfTextSymbol();
WEXO_EXPORT const WexoStringW& kstrEndOfTextSymbol();

}  // namespace WexoUtils::String
