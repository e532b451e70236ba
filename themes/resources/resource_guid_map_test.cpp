/*
 * Checks the map built from small hand-made tables: which row an exact (id, module) pair finds,
 * the order in which the modules of one id come back, and the code page used for module names. The
 * first two tests share one table whose rows are out of order, so their results depend on Build
 * sorting it.
 */
#include "themes/resources/resource_guid_map.h"

#include <gtest/gtest.h>

#include "platform/win/codepage.h"

using Framework::Internal::ResourceGuidMap;
using Framework::Internal::ResourceGuidRow;
using WexoPlatform::WexoStringW;

namespace {

constexpr ResourceGuidRow kRows[] = {
    {40, "Zeta", L"z40"},
    {40, "Alpha", L"a40"},
    {0x100000028ull, "Mid", L"m40"},  // the low 32 bits: 40
    {7, "Alpha", L""},
    {40, "AlphaB", L"ab40"},
    {0xFFFFFFFFull, "Alpha", L"neg"},  // -1 as a signed id sorts first
    {40, "Alpha", L"a40-second"},
};

// The "=" keeps a row with an empty key ("=") apart from a missing row ("none").
std::wstring Key(const ResourceGuidMap& map, std::uint32_t id, const wchar_t* module) {
    std::optional<WexoStringW> key = map.FindKey(id, module);
    return key ? std::wstring(L"=") + key->GetString() : L"none";
}

TEST(ResourceGuidMapTest, FindKeyMatchesIdAndModuleExactly) {
    ResourceGuidMap map;
    map.Build(kRows);
    const struct {
        std::uint32_t id;
        const wchar_t* module;
        const wchar_t* expected;
    } cases[] = {
        {40, L"Alpha", L"=a40"},  // equal rows: the table's first
        {40, L"AlphaB", L"=ab40"}, {40, L"Mid", L"=m40"},
        {40, L"alpha", L"none"},   {40, L"Alph", L"none"},
        {7, L"Alpha", L"="},  // an empty key is found
        {8, L"Alpha", L"none"},    {0xFFFFFFFFu, L"Alpha", L"=neg"},
    };
    for (const auto& c : cases) EXPECT_EQ(Key(map, c.id, c.module), c.expected) << c.module;
    EXPECT_EQ(map.Rows().front().id, -1);
}

TEST(ResourceGuidMapTest, ModulesWithIdAreInAscendingOrder) {
    ResourceGuidMap map;
    map.Build(kRows);
    // Alpha appears twice because two of its rows have id 40, and Mid belongs here because
    // 0x100000028 is cut to 40.
    EXPECT_EQ(map.ModulesWithId(40),
              (std::vector<WexoStringW>{L"Alpha", L"Alpha", L"AlphaB", L"Mid", L"Zeta"}));
    EXPECT_TRUE(map.ModulesWithId(41).empty());
}

TEST(ResourceGuidMapTest, ModuleNamesAreAnsiText) {
    const UINT old = Platform::Win32::SetAnsiCodePage(1252);
    constexpr ResourceGuidRow rows[] = {{1, "Caf\xE9", L"k"}};
    ResourceGuidMap map;
    map.Build(rows);
    // The names were converted in Build, so restoring the code page before the lookup does not
    // affect the result.
    Platform::Win32::SetAnsiCodePage(old);
    EXPECT_EQ(Key(map, 1, L"Caf\u00E9"), L"=k");
}

}  // namespace
