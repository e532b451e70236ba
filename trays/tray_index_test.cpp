/*
 * These tests parse index text from memory with XmlFile, pass it through ReadTrayIndex, and hand
 * the resulting items to WriteTrayIndex so that the written attributes can be compared by name,
 * order and value. The index tests need no package on disk, since the tray folder is only a path
 * string to them. The last two tests leave the index aside: one checks how a thumbnail entry is
 * named, the other how a path maps to an asset type, for which it creates a real shortcut in a
 * temporary folder.
 */
#include "trays/tray_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/io/file.h"
#include "tests/temp_dir.h"

namespace WexoTray {
namespace {

using WexoUtils::Guid;

// The same GUID as LocalProviderID, so an item that carries it is local and has its path joined to
// the tray folder.
constexpr const char* kLocal = "6253a437-710e-4bda-9e51-052b9f3f41c1";
constexpr const char* kWeb = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* kId = "11111111-2222-3333-4444-555555555555";

// Narrows each wide character to one char, so it suits ASCII text only.
std::string S(const String& text) {
    return std::string(text.GetString(), text.GetString() + text.GetLength());
}

// Keeps document order, because the tests pin down the order in which attributes are written.
std::vector<std::string> AttributeNames(const TiXmlElement* element) {
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        names.push_back(a->Name());
    return names;
}

// Dereferences the root unchecked, so call it only after WriteTrayIndex has succeeded.
const TiXmlElement* FirstItem(Wexo::XmlFile& file) {
    return file.document.FirstChildElement("trayIndex")->FirstChildElement("item");
}

TEST(TrayIndex, ReadsKnownAndUnknownAttributesAndWritesThemInTheFixedOrder) {
    // The first item mixes unknown attributes among the known ones, the second has an ID that is
    // no GUID, and the third lacks most attributes. The "other" element must not count as an item.
    const std::string text =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><trayIndex>") +
        "<other/><item extra=\"x\" name=\"Sun\" providerID=\"" + kLocal +
        "\" assetType=\"PHOTO\" isComp=\"TRUE\" providerItemID=\"sub/sun.jpg\" id=\"" + kId +
        "\" badgeID=\"b\" more=\"y\"/>" + "<item name=\"Web\" providerID=\"" + kWeb +
        "\" providerItemID=\"w-1\" assetType=\"Fill\" isComp=\"true\" id=\"bad\"" +
        " description=\"d\" webSiteUrl=\"u\" smallImageUrl=\"s\" largeImageUrl=\"l\"/>" +
        "<item name=\"Odd\" assetType=\"photos\"/></trayIndex>";
    Wexo::XmlFile in(text.c_str());
    WTrayItems items;
    ASSERT_TRUE(ReadTrayIndex(items, in, L"/trays/One"));
    ASSERT_EQ(items.size(), 3u);

    EXPECT_EQ(S(items[0].ProviderItemID()), "/trays/One/sub/sun.jpg");
    EXPECT_EQ(items[0].AssetType(), 7);
    // "TRUE" does not count as true, while "PHOTO" above is accepted as type 7: the flag is
    // case-sensitive, the type name is not.
    EXPECT_FALSE(items[0].IsComp());
    EXPECT_EQ(S(items[0].ID().ToString()), kId);
    ASSERT_EQ(items[0].UnknownAttributes().size(), 2u);
    EXPECT_EQ(S(items[0].UnknownAttributes()[0].first), "extra");
    EXPECT_EQ(S(items[0].UnknownAttributes()[1].second), "y");

    EXPECT_EQ(items[1].AssetType(), 11);
    EXPECT_TRUE(items[1].IsComp());
    // An ID that cannot be parsed becomes nil and the item stays in the list.
    EXPECT_TRUE(items[1].ID().IsNil());
    EXPECT_EQ(S(items[1].ProviderItemID()), "w-1");
    EXPECT_EQ(S(items[1].LargeImageUrl()), "l");

    // "photos" merely begins with a known name, which is no match, so the type is 0.
    EXPECT_EQ(items[2].AssetType(), 0);
    EXPECT_TRUE(items[2].ProviderID().IsNil());

    Wexo::XmlFile out;
    out.AddDeclaration();
    ASSERT_TRUE(WriteTrayIndex(items, out, L"/trays/One"));
    const TiXmlElement* first = FirstItem(out);
    // Unknown attributes come first in their old order, then the known ones. Empty description and
    // URL fields are left out.
    EXPECT_EQ(AttributeNames(first),
              (std::vector<std::string>{"extra", "more", "isComp", "badgeID", "assetType", "id",
                                        "providerItemID", "providerID", "name"}));
    // The relative form keeps its leading "./", which reads back the same.
    EXPECT_STREQ(first->Attribute("providerItemID"), "./sub/sun.jpg");
    EXPECT_STREQ(first->Attribute("assetType"), "photo");
    EXPECT_STREQ(first->Attribute("isComp"), "false");
    const TiXmlElement* second = first->NextSiblingElement("item");
    EXPECT_EQ(AttributeNames(second),
              (std::vector<std::string>{"largeImageUrl", "smallImageUrl", "isComp", "badgeID",
                                        "webSiteUrl", "description", "assetType", "id",
                                        "providerItemID", "providerID", "name"}));
    // Unlike the description and the URLs, an empty badgeID is still written.
    EXPECT_STREQ(second->Attribute("badgeID"), "");
}

TEST(TrayIndex, UnknownAttributeOfAKnownNameTakesTheFieldsValueInItsPlace) {
    // The list holds one pair that clashes with a known field and one name given twice.
    const WTrayItem item(Guid(), L"p", Guid(), L"Real", 1, nullptr, nullptr, nullptr, false,
                         nullptr, nullptr, {{L"name", L"stale"}, {L"x", L"1"}, {L"x", L"2"}});
    Wexo::XmlFile out;
    ASSERT_TRUE(WriteTrayIndex({item}, out, L"/t"));
    const TiXmlElement* element = FirstItem(out);
    // The stale pair fixes the position, the field supplies the value. Of the two "x" pairs the
    // later one wins.
    EXPECT_EQ(AttributeNames(element).front(), "name");
    EXPECT_STREQ(element->Attribute("name"), "Real");
    EXPECT_STREQ(element->Attribute("x"), "2");
}

TEST(TrayIndex, ZeroIdIsWrittenWithAFreshIdEachTime) {
    const WTrayItem item(Guid(), L"p", Guid(), L"n", 0, nullptr, nullptr, nullptr, false, nullptr,
                         nullptr, {});
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i) {
        Wexo::XmlFile out;
        ASSERT_TRUE(WriteTrayIndex({item}, out, L"/t"));
        const std::string id = FirstItem(out)->Attribute("id");
        // Text that is no GUID would parse to nil, so this also checks the form of the ID.
        EXPECT_FALSE(Guid::ParseNarrow(id.c_str()).IsNil());
        ids.push_back(id);
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST(TrayIndex, MissingRootReadsAsEmpty) {
    // A foreign root, markup that breaks off, and no text at all.
    for (const char* text : {"<other><item name=\"a\"/></other>", "<trayIndex><item", ""}) {
        Wexo::XmlFile in(text);
        // Starts with one item to show that a failed read clears the list instead of leaving old
        // content.
        WTrayItems items{WTrayItem(Guid(), L"", Guid(), L"", 0, nullptr, nullptr, nullptr, false,
                                   nullptr, nullptr, {})};
        EXPECT_FALSE(ReadTrayIndex(items, in, L"/t")) << text;
        EXPECT_TRUE(items.empty());
    }
}

TEST(TrayIndex, ThumbnailEntryNameUsesLowerCaseGuids) {
    EXPECT_EQ(S(ThumbnailEntryName(LocalProviderGuid(),
                                   Guid::Parse(L"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"))),
              std::string("Thumbnails/") + kLocal + "/aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
}

TEST(TrayIndex, AssetTypeFromPath) {
    WexoTest::TempDir dir;
    const auto picture = dir.Write("Sun.JPG", "x");
    // The link is created in the temporary folder as "Sun.JPG.lnk", the first path in the table
    // below.
    ASSERT_TRUE(
        SystemIO::File::CreateShortcut(picture.wstring().c_str(), dir.path().wstring().c_str()));
    const auto garbage = dir.Write("junk.lnk", "not a link");
    struct Case {
        std::wstring path;
        AssetType want;
    } cases[] = {
        {(dir.path() / "Sun.JPG.lnk").wstring(), 7},
        {garbage.wstring(), 0},
        {L"/a/b.png", 0},
        {L"/a/b.tif", 0},
        {L"/a/b.jpeg", 7},
        {L"/a/b.AI", 6},
        {L"/a/b.pvxt", 8},
        {L"/a/b.otf", 9},
        {L"/a/b.fill", 11},
        {L"/a/noext", 0},
    };
    // Only the two links exist on disk. The other paths are judged by their extension alone.
    for (const Case& c : cases) {
        EXPECT_EQ(AssetTypeFromPath(c.path.c_str()), c.want)
            << std::string(c.path.begin(), c.path.end());
    }
}

}  // namespace
}  // namespace WexoTray
