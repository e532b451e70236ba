/*
 * Runs the managed tray classes against real folders in a temporary directory, so conversion,
 * package and index are exercised together. The first test follows one tray from creation through
 * an added item and a thumbnail to a rename, and its steps build on each other. The others check
 * that a list with a null item changes nothing, and how an empty tray order and the path of an
 * index package are handled.
 */
#include "trays/managed/trays_managed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_bridge.h"
#include "platform/clr/exception.h"
#include "tests/temp_dir.h"

namespace WexoInterop {
namespace {

namespace fs = std::filesystem;

std::u16string U(const fs::path& path) { return path.u16string(); }

TEST(TraysManaged, TrayRoundTrip) {
    WexoTest::TempDir dir;
    dir.Write("Tray/a.jpg", "x");
    Tray tray(U(dir.path() / "Tray"));
    ASSERT_TRUE(tray.Create());
    TrayItemList first = tray.Items();
    ASSERT_EQ(first.size(), 1u);
    // Pointers are compared: two reads must not hand out the same object, or the edit below would
    // leak into the next read.
    EXPECT_NE(first[0], tray.Items()[0]);
    first[0]->Name = u"changed";
    EXPECT_EQ(tray.Items()[0]->Name, u"a.jpg");

    const WexoUtils::Guid web = WexoUtils::Guid::Parse(L"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    TrayItem item(web, u"w1", WexoUtils::Guid(), u"Web", 6, u"", u"https://x", u"", true, u"", u"",
                  nullptr);
    ASSERT_TRUE(tray.AddItem(item));
    // The indexed item comes first, the unindexed file after it.
    const TrayItemList items = tray.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Name, u"Web");
    EXPECT_EQ(items[0]->WebsiteUrl, u"https://x");
    // The item went in with a null list and comes back with an empty one.
    ASSERT_NE(items[0]->UnknownAttributes, nullptr);
    EXPECT_TRUE(items[0]->UnknownAttributes->empty());

    // The package exists since Create, so this covers a missing entry, not a missing package. The
    // ID is the one given when the item was written, as the item was added with a zero ID.
    EXPECT_EQ(tray.GetThumbnail(web, items[0]->ID), nullptr);
    const char bytes[] = "thumb";
    // Five bytes leave out the terminating zero of the literal.
    auto managed = std::make_shared<StreamWrapper>(
        static_cast<IStream*>(WexoUtils::MemStream::CreateFromCopy(bytes, 5)));
    ASSERT_TRUE(tray.AddThumbnail(web, items[0]->ID, managed));
    Platform::Clr::StreamRef thumbnail = tray.GetThumbnail(web, items[0]->ID);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Length(), 5);
    std::vector<uint8_t> buffer(5);
    EXPECT_EQ(thumbnail->Read(buffer, 0, 5), 5);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "thumb");

    ASSERT_TRUE(tray.Rename(u"Other"));
    EXPECT_EQ(tray.Name(), u"Other");
    EXPECT_EQ(tray.Path(), U(dir.path() / "Other"));
}

TEST(TraysManaged, ANullItemInTheListIsRefusedBeforeTheTrayChanges) {
    WexoTest::TempDir dir;
    dir.Write("Tray/a.jpg", "x");
    Tray tray(U(dir.path() / "Tray"));
    ASSERT_TRUE(tray.Create());
    const WexoUtils::Guid web = WexoUtils::Guid::Parse(L"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    const TrayItemList items = {
        std::make_shared<TrayItem>(web, u"w1", WexoUtils::Guid(), u"Web", 6, u"", u"https://x", u"",
                                   false, u"", u"", nullptr),
        nullptr};
    // The first item is sound and converts; the null after it throws before the native tray is
    // called, so the file is still the one thing listed.
    EXPECT_THROW(tray.SetItems(items), Platform::Clr::ArgumentNullException);
    const TrayItemList kept = tray.Items();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->Name, u"a.jpg");
}

TEST(TraysManaged, EmptyTraysInfoWritesAnEmptyOrderFile) {
    WexoTest::TempDir dir;
    fs::create_directories(dir.path() / "A");
    Trays trays(U(dir.path()));
    ASSERT_EQ(trays.TraysInfo().size(), 1u);
    trays.SetTraysInfo({});
    std::ifstream in(dir.path() / "TrayOrder.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<trays"), std::string::npos);
    // The space after the name matters: without it the search would also hit the root "<trays".
    EXPECT_EQ(text.str().find("<tray "), std::string::npos);
    EXPECT_EQ(LegacyTray::AutoConvertIfLegacyFormat(U(dir.path() / "A" / "Index.Tray"), false),
              U(dir.path() / "A"));
}

}  // namespace
}  // namespace WexoInterop
