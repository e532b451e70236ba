#include "themes/resources/resources.h"

using WexoPlatform::WexoStringW;

std::atomic<Framework::Internal::IResources*> g_pResourcesOverride{nullptr};

namespace Framework::Internal {

IResources::~IResources() = default;

}  // namespace Framework::Internal

namespace Framework::Resources {

WexoStringW GetString(const WexoStringW& key) {
    if (Internal::IResources* service = g_pResourcesOverride.load(std::memory_order_acquire))
        return service->GetString(key, 0);
    return {};
}

}  // namespace Framework::Resources
