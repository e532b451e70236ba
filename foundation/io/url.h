// URL helpers: UTF-8 percent-encoding, query strings of name=value pairs, and parsing,
// combining and file-path conversion of URLs after RFC 3986.
#pragma once

#include <utility>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoUtils::Url {

using String = WexoPlatform::WexoStringT<wchar_t>;
using NarrowString = WexoPlatform::WexoStringT<char>;
using Parameters = std::vector<std::pair<String, String>>;

// UTF-8 bytes; unreserved characters (A-Z a-z 0-9 - . _ ~) stay, others become %XX (a space
// becomes '+' when space_as_plus is set).
WEXO_EXPORT NarrowString Encode(const wchar_t* text, bool space_as_plus);
// %XX and '+' decoded, then read as UTF-8; a malformed escape is kept as text.
WEXO_EXPORT String Decode(const char* text);
// "name=value" pairs, each part encoded with spaces as '+', joined with '&'.
WEXO_EXPORT NarrowString BuildQuery(const Parameters& parameters);
WEXO_EXPORT Parameters ParseQuery(const char* query);
// The wide form reads its text in the ANSI code page first.
WEXO_EXPORT Parameters ParseQuery(const wchar_t* query);
// Adds the parameters to the URL's query, before its fragment. Always true.
WEXO_EXPORT bool AppendQuery(String& url, const Parameters& parameters);
// From the first '?' or '#' to the end, that delimiter included.
WEXO_EXPORT String GetQuery(const wchar_t* url);
WEXO_EXPORT Parameters GetQueryParameters(const wchar_t* url);

// Percent-escapes what may not stand in a URL ('%' included); reserved characters stay.
WEXO_EXPORT String Escape(const wchar_t* url);
// Resolves a reference against a base URL; empty when either cannot be parsed.
WEXO_EXPORT String Combine(const wchar_t* base, const wchar_t* relative);
// "file:///..." for an absolute path; a relative path is answered as it is.
WEXO_EXPORT String FromPath(const wchar_t* path);
// The path of a "file:" URL, dot segments (escaped or not) removed; empty for other URLs and
// for a path whose escapes decode to a NUL or to a separator inside a name.
WEXO_EXPORT String ToPath(const wchar_t* url);
WEXO_EXPORT String GetScheme(const wchar_t* url);
WEXO_EXPORT String GetHostName(const wchar_t* url);
WEXO_EXPORT String GetUserName(const wchar_t* url);
WEXO_EXPORT String GetPassword(const wchar_t* url);
// The path with escapes decoded, without query and fragment.
WEXO_EXPORT String GetPath(const wchar_t* url);

}  // namespace WexoUtils::Url
