/*
 * Covers the registry, the stock icons and the two text functions. The registry tests use invented
 * handles, since the collection only stores and returns what SetModule gives it. The stock icon
 * test needs a real library and a fake shell, because the constructor asks the shell for paths and
 * opens them. The text functions are checked from tables of input and expected result.
 */
#include "themes/resources/legacy_resource_collection.h"

#include <gtest/gtest.h>

#include "platform/win/module.h"
#include "tests/stock_icon_fake.h"

using Framework::Internal::ExtractLegacyStringPart;
using Framework::Internal::LegacyResourceCollection;
using Framework::Internal::LegacyResourceEntry;
using Framework::Internal::LegacyResourceKind;
using Framework::Internal::RemoveMnemonics;
using Framework::Resources::ResourceID;
using WexoPlatform::WexoStringW;

namespace {

// Distinct non-null values such as 0x1000 and 0x2000, fit only for comparing and never to be
// passed to a module function.
HMODULE Handle(int n) { return reinterpret_cast<HMODULE>(static_cast<intptr_t>(0x1000 * n)); }

TEST(LegacyResourceCollectionTest, EntriesComeBackWithTheirModules) {
    LegacyResourceCollection legacy;
    // Deliberately out of order and with a null name, so the lookups below depend on Register
    // sorting and on null being stored as an empty name.
    const LegacyResourceEntry strings[] = {{L"Save", 12, {}}, {L"Open", 11, {}}, {nullptr, 13, {}}};
    legacy.Register(L"Host", strings, 3, LegacyResourceKind::String);
    const LegacyResourceEntry icons[] = {{L"Folder", 0, L"folder.png"}, {L"Disk", 5, {}}};
    legacy.Register(L"wkspIcon", icons, 2, LegacyResourceKind::Icon);
    const LegacyResourceEntry cursors[] = {{L"Folder", 0, L"folder.cur"}};
    legacy.Register(L"Other", cursors, 1, LegacyResourceKind::Cursor);
    legacy.Register(L"Host", strings, 1, 3);  // no such kind
    // Set after the entries were registered, which works because handles are resolved when an
    // entry is looked up.
    legacy.SetModule(L"Host", Handle(1));

    auto get = [&](const wchar_t* name, std::uint32_t kind) { return legacy.Get(name, kind); };
    std::optional<ResourceID> found = get(L"Open", LegacyResourceKind::String);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->module, Handle(1));
    EXPECT_EQ(found->id, 11u);
    ASSERT_TRUE(get(L"", LegacyResourceKind::String));
    EXPECT_EQ(get(L"", LegacyResourceKind::String)->id, 13u);
    // Case must match, and a name registered as a string is not visible as an icon or under an
    // unknown kind.
    EXPECT_FALSE(get(L"open", LegacyResourceKind::String));
    EXPECT_FALSE(get(L"Open", LegacyResourceKind::Icon));
    EXPECT_FALSE(get(L"Open", 3));

    // Id 0 under "wkspIcon" gives the source; under another module, a default record.
    found = get(L"Folder", LegacyResourceKind::Icon);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->source, L"folder.png");
    // With id 0 the module map is not consulted, so the handle keeps its default.
    EXPECT_EQ(found->module, nullptr);
    found = get(L"Folder", LegacyResourceKind::Cursor);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->source.IsEmpty());
    EXPECT_EQ(found->id, 0u);
    // A module name never given to SetModule: the id and a null module.
    found = get(L"Disk", LegacyResourceKind::Icon);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 5u);
    EXPECT_EQ(found->module, nullptr);

    // Removing the module leaves its entries in place: the id is still found, with a null handle,
    // until the name gets a new one.
    legacy.RemoveModule(L"Host");
    found = get(L"Save", LegacyResourceKind::String);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 12u);
    EXPECT_EQ(found->module, nullptr);
    legacy.SetModule(L"Host", Handle(2));
    EXPECT_EQ(get(L"Save", LegacyResourceKind::String)->module, Handle(2));
}

TEST(LegacyResourceCollectionTest, TheFirstRegistrationOfANameWins) {
    LegacyResourceCollection legacy;
    const LegacyResourceEntry first[] = {{L"Name", 1, {}}};
    const LegacyResourceEntry second[] = {{L"Name", 2, {}}, {L"A", 3, {}}};
    legacy.Register(L"M", first, 1, LegacyResourceKind::Icon);
    // The registry is now A=3, Name=1, Name=2; the stable sort keeps the earlier "Name" in front.
    legacy.Register(L"M", second, 2, LegacyResourceKind::Icon);
    // As a signed number this is -2147483648, so the loop does not run and the two-element array
    // is not read past its end.
    legacy.Register(L"M", second, 0x80000000u, LegacyResourceKind::Icon);  // negative: none
    EXPECT_EQ(legacy.Get(L"Name", LegacyResourceKind::Icon)->id, 1u);
    EXPECT_EQ(legacy.Get(L"A", LegacyResourceKind::Icon)->id, 3u);
}

TEST(LegacyResourceCollectionTest, StockIconsComeFromTheModulesTheShellReports) {
    {
        // Scoped so that this collection is gone before the fake shell is set up.
        LegacyResourceCollection legacy;  // no shell: none
        EXPECT_FALSE(legacy.Get(L"StockIcon::Warning", LegacyResourceKind::Icon));
    }
    // Must exist before the next collection is built, since the shell is asked only in the
    // constructor. The three cases are a positive index, a negative one, and a file that cannot be
    // opened.
    WexoTest::FakeStockIconShell shell({{SIID_WARNING, {WEXO_TEST_ICONS_PATH, 7}},
                                        {SIID_INFO, {WEXO_TEST_ICONS_PATH, -3}},
                                        {SIID_ERROR, {L"/nonexistent/shell.dll", 2}}});
    LegacyResourceCollection legacy;
    // Opening the same file again yields the handle the collection should have stored.
    HMODULE module = LoadLibraryW(WEXO_TEST_ICONS_PATH);
    ASSERT_NE(module, nullptr);
    std::optional<ResourceID> warning = legacy.Get(L"StockIcon::Warning", LegacyResourceKind::Icon);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->module, module);
    // Index 7 is stored negated, as 0xFFFFFFF9, while -3 below becomes plain id 3.
    EXPECT_EQ(warning->id, static_cast<std::uint32_t>(-7));
    std::optional<ResourceID> info = legacy.Get(L"StockIcon::Info", LegacyResourceKind::Icon);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->module, module);
    EXPECT_EQ(info->id, 3u);
    EXPECT_FALSE(legacy.Get(L"StockIcon::Info", LegacyResourceKind::Cursor));
    // A module that cannot be opened leaves a null handle.
    std::optional<ResourceID> error = legacy.Get(L"StockIcon::Error", LegacyResourceKind::Icon);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->module, nullptr);
    EXPECT_EQ(error->id, static_cast<std::uint32_t>(-2));
    // The fake describes no help icon, so the constructor skipped it.
    EXPECT_FALSE(legacy.Get(L"StockIcon::Help", LegacyResourceKind::Icon));
    // Gives back only the reference taken by this test.
    FreeLibrary(module);
}

TEST(LegacyResourceCollectionTest, ExtractLegacyStringPart) {
    // The literal is split after the first U+0001 because a hex escape takes in all hex digits
    // that follow, and the C of "CT" is one. The later escapes precede a T or another backslash
    // and need no split. The doubled U+0001 checks that a run of separators yields no empty part.
    const std::wstring tagged =
        L"\x0001"
        L"CT=&Save\x0001\x0001TT=Saves it\x0001TH=Save";
    // The tag "C" fails because a longer part is compared by its first two characters, not by
    // prefix. "Label" asked for "TT" is recognised with an empty text, since only the third line
    // borrows from the others. The "\r" after "Tip" stays, as only "\n" separates lines.
    const struct {
        std::wstring text;
        const wchar_t* tag;
        bool recognised;
        const wchar_t* part;
    } cases[] = {
        {tagged, L"CT", true, L"&Save"},
        {tagged, L"TT", true, L"Saves it"},
        {tagged, L"TH", true, L"Save"},
        {tagged, L"LP", false, L""},
        {tagged, L"C", false, L""},
        {L"\x0001"
         L"CT",
         L"CT", true, L""},  // a short part is its whole name
        {L"\x0001"
         L"CT=",
         L"CT", true, L""},
        {L"\x0001"
         L"CTxCaption",
         L"CT", true, L"Caption"},  // the third character is skipped
        {L"\x0001"
         L"ct=x",
         L"CT", false, L""},
        {L"Label\nTip\nCaption\nMore", L"LP", true, L"Label"},
        {L"Label\nTip\nCaption\nMore", L"TT", true, L"Tip"},
        {L"Label\nTip\nCaption\nMore", L"CT", true, L"Caption"},
        {L"\n\nLabel\n\n\nTip\r", L"TT", true, L"Tip\r"},
        {L"Label\nTip", L"CT", true, L"Tip"},  // the missing third line takes the second
        {L"Label", L"CT", true, L"Label"},     // ... or else the first
        {L"Label", L"TT", true, L""},
        {L"Label\nTip", L"TH", false, L""},
        {L"", L"CT", false, L""},
    };
    for (const auto& c : cases) {
        // Starts with other text to prove that the result is emptied even when the tag is not
        // recognised.
        WexoStringW part = L"stale";
        EXPECT_EQ(ExtractLegacyStringPart(WexoStringW(c.text.c_str()), c.tag, part), c.recognised)
            << c.tag;
        EXPECT_EQ(part, c.part) << c.tag;
    }
}

TEST(LegacyResourceCollectionTest, RemoveMnemonics) {
    // The pairs cover a single mark, a doubled one, a doubled one followed by a single, and a mark
    // at the very end with nothing after it.
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"&Save", L"Save"},  {L"Fish && Chips", L"Fish & Chips"},
        {L"&&&x", L"&x"},     {L"end&", L"end"},
        {L"plain", L"plain"}, {L"", L""},
    };
    for (const auto& c : cases) {
        WexoStringW text = c.text;
        RemoveMnemonics(text);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

}  // namespace
