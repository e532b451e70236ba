// Length-prefixed, NUL-terminated wide strings as OLE Automation hands them around.
// A BSTR here holds wchar_t (32-bit, one code point per character), not UTF-16; code that
// writes UTF-16 to a stored format converts at that boundary.
#pragma once

#include "platform/export.h"
#include "platform/win/types.h"

using OLECHAR = wchar_t;
using BSTR = OLECHAR*;

// A new string of len characters copied from text (zero-filled when text is null), with a
// terminator after them; null when the length cannot be represented or memory runs out.
WEXO_EXPORT BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// A copy of a NUL-terminated text; null for a null text.
WEXO_EXPORT BSTR SysAllocString(const OLECHAR* text);
// Replaces *target with len characters from text (text may point into *target). With a null
// text the old characters are kept as far as they reach and the rest is zero-filled. FALSE on
// failure, leaving *target as it was.
WEXO_EXPORT INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT len);
WEXO_EXPORT void SysFreeString(BSTR text);
// The stored length in characters (embedded NULs counted); 0 for null.
WEXO_EXPORT UINT SysStringLen(BSTR text);
WEXO_EXPORT UINT SysStringByteLen(BSTR text);
