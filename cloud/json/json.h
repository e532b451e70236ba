// The JSON reader and writer of the web client. The reader is forgiving where the service's
// replies and older callers rely on it (literals in any letter case, commas between object
// members optional, a trailing comma, text after the value ignored) and reports failure by the
// position where it stopped; the writer produces compact text. Positions count characters.
#pragma once

#include <vector>

#include "cloud/json/json_value.h"
#include "platform/export.h"

namespace Json {

// Containers nested deeper than this fail to parse, at the opening bracket of the level beyond.
constexpr int kMaxParseDepth = 512;

// Reads one value of the NUL-terminated text from position on and leaves position after it.
// On failure position is where reading stopped and a container being filled keeps what it read.
WEXO_EXPORT bool Parse(const wchar_t* text, int& position, WexoUtils::Any& out);

// The parts of Parse, each starting on its opening character.
WEXO_EXPORT bool ParseObject(const wchar_t* text, int& position, Object& target);
WEXO_EXPORT bool ParseArray(const wchar_t* text, int& position, Array& target);
WEXO_EXPORT bool ParseString(const wchar_t* text, int& position, String& target);
// A number is the nearest double to its digits; past the range of doubles, an infinity or a zero.
WEXO_EXPORT bool ParseNumber(const wchar_t* text, int& position, double& target);

// Decodes the backslash escapes of a string's content; \u escapes are UTF-16 code units, and an
// escaped surrogate pair joins into one character. Unknown escapes keep their backslash.
WEXO_EXPORT String Unescape(const String& text);
// The text with quotation mark, backslash and control characters escaped; the input itself when
// nothing needs escaping.
WEXO_EXPORT String Escape(const String& text);
WEXO_EXPORT WexoPlatform::WexoStringT<char> Escape(const WexoPlatform::WexoStringT<char>& text);

// Appends the value's compact text. An empty value, null, numbers that are not finite and kinds
// JSON lacks are written as null. Integral numbers are written in full without an exponent,
// others as the shortest text that reads back to the same double. Narrow strings are read in
// the ANSI code page.
WEXO_EXPORT void Write(std::vector<wchar_t>& out, const WexoUtils::Any& value);
WEXO_EXPORT String ToString(const WexoUtils::Any& value);

// Five lines: a rule, the line number, the failing line, a caret under the failing character,
// a rule. A run of line breaks counts as one.
WEXO_EXPORT String FormatParseError(const wchar_t* text, int position);

}  // namespace Json
