// The 128-bit identifier of metadata, containers, trays and resources, and its text form:
// 36 characters written in lower case without braces.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/guid.h"

namespace WexoUtils {

struct WEXO_EXPORT Guid : GUID {
    // The nil GUID (all zero), which means no identifier.
    Guid() noexcept : GUID{} {}
    Guid(const GUID& value) noexcept : GUID(value) {}

    // The GUID of "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in either case, with any outer braces;
    // the nil GUID for anything else.
    static Guid Parse(const wchar_t* text);
    // Parse of a narrow text read in the ANSI code page.
    static Guid ParseNarrow(const char* text);
    // As Parse; answers whether the text parsed.
    bool TryParse(const wchar_t* text);

    WexoPlatform::WexoStringW ToString() const;
    bool IsNil() const noexcept { return *this == Guid(); }
};

}  // namespace WexoUtils
