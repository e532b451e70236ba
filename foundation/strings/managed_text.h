// The library's wide strings to and from managed strings, by the one rule of
// platform/clr/managed_string.h: embedded NULs are kept, lone surrogates become U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/strings/wexo_string.h"
#include "platform/clr/managed_string.h"

namespace WexoPlatform {

inline std::u16string ToManaged(const WexoStringW& text) {
    return Platform::Clr::ToManaged(
        std::wstring_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

inline WexoStringW FromManaged(std::u16string_view text) {
    const std::wstring wide = Platform::Clr::FromManaged(text);
    return WexoStringW(wide.data(), static_cast<int32_t>(wide.size()));
}

}  // namespace WexoPlatform
