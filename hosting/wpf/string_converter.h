// Managed strings to the library's wide strings.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/clr/value.h"
#include "platform/export.h"

class WEXO_EXPORT WStringConverter {
public:
    // Null gives the empty string; ArgumentException for a value that is no string.
    static WexoPlatform::WexoStringW ConvertBack(const Platform::Clr::Value& text);
};
