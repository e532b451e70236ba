// What the managed container classes share at their boundary: lists of names and part streams
// handed out as managed values, and the refusal of a file that does not open as a container.
#pragma once

#include <string>
#include <vector>

#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"
#include "platform/clr/stream.h"
#include "platform/export.h"

namespace WexoInterop {

// A new list of managed strings in the same order.
WEXO_EXPORT std::vector<std::u16string> ToManagedList(
    const std::vector<WexoPlatform::WexoStringW>& names);
// A managed stream holding its own reference to the native one; null for an empty handle.
WEXO_EXPORT Platform::Clr::StreamRef ToManagedStream(const WexoUtils::Stream& stream);
// The container constructors' refusal: Platform::Clr::InvalidDataException, default message.
[[noreturn]] WEXO_EXPORT void ThrowInvalidContainer();

}  // namespace WexoInterop
