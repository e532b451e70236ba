/*
 * Turns native results into managed ones by building new objects: a string for each name, a
 * StreamWrapper for a stream, an exception for a refusal.
 */
#include "containers/managed/managed_conversions.h"

#include "foundation/streams/stream_bridge.h"
#include "foundation/strings/managed_text.h"
#include "platform/clr/exception.h"

namespace WexoInterop {

std::vector<std::u16string> ToManagedList(const std::vector<WexoPlatform::WexoStringW>& names) {
    std::vector<std::u16string> list;
    list.reserve(names.size());
    for (const auto& name : names) list.push_back(WexoPlatform::ToManaged(name));
    return list;
}

Platform::Clr::StreamRef ToManagedStream(const WexoUtils::Stream& stream) {
    // Without this test an empty handle would come back as a wrapper around no stream.
    if (!stream) return nullptr;
    return std::make_shared<StreamWrapper>(static_cast<IStream*>(stream));
}

void ThrowInvalidContainer() { throw Platform::Clr::InvalidDataException(); }

}  // namespace WexoInterop
