// Conversion between wide text (one code point a character) and managed strings (UTF-16).
// Both directions count characters rather than stop at a terminator, so an embedded NUL is kept;
// a native call taking a terminated string sees the text up to its first NUL, as marshalling
// a managed string to a pointer does. What UTF-16 cannot carry or pair, a lone surrogate or a
// value above U+10FFFF, becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace Platform::Clr {

WEXO_EXPORT std::u16string ToManaged(std::wstring_view text);
WEXO_EXPORT std::wstring FromManaged(std::u16string_view text);

}  // namespace Platform::Clr
