#include "themes/resources/resources.h"

#include <gtest/gtest.h>

#include <vector>

using WexoPlatform::WexoStringW;

namespace {

struct HostResources final : Framework::Internal::IResources {
    WexoStringW GetString(const WexoStringW& key, std::uint32_t kind) override {
        kinds.push_back(kind);
        return key == L"b1fa33d1-a8a3-4b13-8367-cfb25cdf9cb7" ? L"Unable to load %1" : L"";
    }
    std::vector<std::uint32_t> kinds;
};

TEST(ResourcesTest, GetStringAsksTheOverrideForTheWholeText) {
    ASSERT_EQ(g_pResourcesOverride.load(), nullptr);
    EXPECT_TRUE(Framework::Resources::GetString(L"b1fa33d1-a8a3-4b13-8367-cfb25cdf9cb7").IsEmpty());
    HostResources host;
    g_pResourcesOverride.store(&host);
    EXPECT_EQ(Framework::Resources::GetString(L"b1fa33d1-a8a3-4b13-8367-cfb25cdf9cb7"),
              L"Unable to load %1");
    EXPECT_TRUE(Framework::Resources::GetString(L"unknown").IsEmpty());
    g_pResourcesOverride.store(nullptr);
    EXPECT_EQ(host.kinds, (std::vector<std::uint32_t>{0, 0}));
}

}  // namespace
