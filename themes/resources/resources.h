// The user-interface resources service as far as the library asks it for strings: the
// interface, its replaceable override and the string lookup managed callers use.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace Framework::Internal {

class WEXO_EXPORT IResources {
public:
    virtual ~IResources();
    // The text of a string key in the wanted part (0: whole); empty when nothing is found.
    virtual WexoPlatform::WexoStringW GetString(const WexoPlatform::WexoStringW& key,
                                                std::uint32_t kind) = 0;
};

}  // namespace Framework::Internal

// A service of the host's that replaces the built-in one; empty by default.
WEXO_EXPORT extern std::atomic<Framework::Internal::IResources*> g_pResourcesOverride;

namespace Framework::Resources {

// The whole text of the key; empty while no service is there to ask.
WEXO_EXPORT WexoPlatform::WexoStringW GetString(const WexoPlatform::WexoStringW& key);

}  // namespace Framework::Resources
