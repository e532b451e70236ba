// The icon library's name maps are outside input: reading must stay inside the bytes and hold no
// more entries than they describe, and lookups over what was read must stay sound.
#include <cstddef>
#include <cstdint>

#include "themes/resources/icon_resource_collection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto map = Framework::Internal::ReadResourceMap(size ? data : nullptr, size);
    if (map.size() > size / 8) __builtin_trap();
    for (const auto& entry : map)
        Framework::Internal::FindFirstByKey(
            map, entry.name,
            [](const Framework::Internal::ResourceMapEntry& e) -> const WexoPlatform::WexoStringW& {
                return e.name;
            });
    return 0;
}
