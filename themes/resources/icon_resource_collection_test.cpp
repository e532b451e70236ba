/*
 * Checks the name maps against a small test library and against bytes built in place. The
 * collection tests go through Find, which turns a miss into -1 and also checks the record behind
 * each hit. The damage tests call the parser directly, because a lookup by name cannot show how
 * many blank entries a cut map leaves.
 */
#include "themes/resources/icon_resource_collection.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/module.h"

using Framework::Internal::CursorResourceCollection;
using Framework::Internal::IconResourceCollection;
using Framework::Internal::ReadResourceMap;
using Framework::Internal::ResourceMapCollection;
using WexoPlatform::WexoStringW;

namespace {

// The id found for a name, or -1.
long long Find(ResourceMapCollection& map, const wchar_t* name) {
    std::optional<Framework::Resources::ResourceID> found = map.Get(name);
    if (!found) return -1;
    // The handle must be the collection's own, and the fields a map entry has no data for must
    // stay empty.
    EXPECT_EQ(found->module, map.Module());
    EXPECT_TRUE(found->source.IsEmpty() && found->extra1.IsEmpty() && found->extra2.IsEmpty() &&
                found->extraMap.empty());
    return found->id;
}

TEST(IconResourceCollectionTest, IconsAndCursorsComeFromTheirOwnMaps) {
    IconResourceCollection icons(WEXO_TEST_ICONS_PATH);
    CursorResourceCollection cursors(WEXO_TEST_ICONS_PATH);
    ASSERT_NE(icons.Module(), nullptr);
    // Both collections open the same file, so the handles are equal although each holds its own
    // reference.
    EXPECT_EQ(icons.Module(), cursors.Module());
    EXPECT_EQ(Find(icons, L"Arrow"), 101);
    EXPECT_EQ(Find(icons, L"Close"), 102);
    EXPECT_EQ(Find(icons, L"Open"), 103);
    // Names match exactly: neither another case nor a mere prefix is enough.
    EXPECT_EQ(Find(icons, L"arrow"), -1);
    EXPECT_EQ(Find(icons, L"Arro"), -1);
    EXPECT_EQ(Find(icons, L"Hand"), -1);
    EXPECT_EQ(Find(cursors, L"Hand"), 201);
    EXPECT_EQ(Find(cursors, L"IBeam"), 202);
    EXPECT_EQ(Find(cursors, L"Arrow"), -1);
}

TEST(IconResourceCollectionTest, AnAbsentLibraryGivesEmptyMaps) {
    for (const wchar_t* path : {L"/nonexistent/WexoIcons.dll", L"WexoIcons.dll", L""}) {
        IconResourceCollection icons(path);
        EXPECT_EQ(icons.Module(), nullptr);
        EXPECT_EQ(Find(icons, L"Arrow"), -1) << path;
    }
}

// The entries read from a map resource of the test library, as "name=id;" each.
std::wstring Entries(HMODULE module, std::uint32_t mapId) {
    // For a number with no resource, bytes is null and the size 0, which the parser takes as an
    // empty map.
    HRSRC resource = FindResourceW(module, mapId, RT_RCDATA);
    const void* bytes = LockResource(LoadResource(module, resource));
    std::wstring out;
    for (const auto& entry : ReadResourceMap(bytes, SizeofResource(module, resource)))
        out += std::wstring(entry.name.GetString()) + L"=" + std::to_wstring(entry.id) + L";";
    return out;
}

TEST(IconResourceCollectionTest, DamagedMapsKeepWhatWasRead) {
    HMODULE module = LoadLibraryW(WEXO_TEST_ICONS_PATH);
    ASSERT_NE(module, nullptr);
    // A "=0;" in the expected text is an entry that was allotted from the count but never filled,
    // so it shows where reading stopped.
    const struct {
        std::uint32_t map;
        const wchar_t* entries;
    } cases[] = {
        {1, L"Arrow=101;Close=102;Open=103;"},
        {11, L""},                  // count 0
        {12, L""},                  // a negative count
        {13, L"Arrow=1;=0;"},       // cut inside the second name
        {14, L"Arrow=1;Close=0;"},  // cut inside the second id
        {15, L"Ab=7;"},             // a NUL inside the name ends it
        {16, L""},                  // count 0x7FFFFFFF, no bytes after it
        {17, L""},                  // shorter than a count
        {99, L""},                  // no such resource
    };
    for (const auto& c : cases) EXPECT_EQ(Entries(module, c.map), c.entries) << c.map;
    EXPECT_TRUE(FreeLibrary(module));

    // The same oversized count through a collection: no blank entry may be left behind for the
    // empty name to match.
    ResourceMapCollection huge(WEXO_TEST_ICONS_PATH, 16);
    for (const wchar_t* name : {L"Arrow", L"", L"Ab"}) EXPECT_EQ(Find(huge, name), -1) << name;
}

TEST(IconResourceCollectionTest, AHugeCountHoldsNoMoreEntriesThanTheBytesDescribe) {
    // Count 0x7FFFFFFF, then a name of length 1 ("A" in two bytes) and the id 9. The 10 bytes
    // after the count allow 10 / 8 = 1 entry, which is the one present.
    const unsigned char hugeCount[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 'A', 0, 9, 0, 0, 0};
    const auto map = ReadResourceMap(hugeCount, sizeof hugeCount);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].name, L"A");
    EXPECT_EQ(map[0].id, 9u);
    // With the count alone, (4 - 4) / 8 allots no entries. With no bytes at all the count reads as
    // 0 and the parser returns before it subtracts.
    EXPECT_TRUE(ReadResourceMap(hugeCount, 4).empty());
    EXPECT_TRUE(ReadResourceMap(nullptr, 0).empty());
}

TEST(IconResourceCollectionTest, PlatformIconsAreNone) {
    EXPECT_FALSE(Framework::Internal::LoadPlatformIconResourceCollection()->Get(L"Arrow"));
}

}  // namespace
