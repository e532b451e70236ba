// Content-type texts: "type/subtype" followed by "; name=value" parameters, read and quoted.
#pragma once

#include <utility>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoUtils::Mime {

using String = WexoPlatform::WexoStringT<wchar_t>;
using Parameters = std::vector<std::pair<String, String>>;

// A value holding a special character is enclosed in double quotes, with '"' and '\' escaped
// as quoted pairs; other values stay as they are. A value holding a control character (CR and
// LF included) cannot go into a header: the answer is empty and *ok (when given) false.
WEXO_EXPORT String QuoteParameterValue(String value, bool* ok = nullptr);
// The text between enclosing double quotes, quoted pairs resolved; other values unchanged.
WEXO_EXPORT String UnquoteParameterValue(String value);
// True when both type and subtype are found; the outputs keep what was read either way. A ';'
// inside a quoted value does not end the parameter.
WEXO_EXPORT bool ParseContentType(const wchar_t* text, String* type, String* subtype,
                                  Parameters* parameters);
WEXO_EXPORT Parameters GetParameters(const wchar_t* text);
// The text before the first ';', trimmed.
WEXO_EXPORT String GetMediaType(const wchar_t* text);
// The first "charset" parameter (name matched ignoring case); empty when there is none.
WEXO_EXPORT String GetCharset(const wchar_t* text);

}  // namespace WexoUtils::Mime
