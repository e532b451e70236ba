/*
 * These tests drive WTray against a real folder in a temporary directory and check both what it
 * answers and what it leaves on disk. Starting states come either from WTray itself or from
 * packages written by the zip fixture, which allows contents that WTray would not produce. Items()
 * is more than a getter: it combines the index with the files in the folder and merges stray
 * packages, so calling it can change the disk. Several tests therefore depend on the order of
 * their calls, and some open a second WTray to see only what was saved.
 */
#include "trays/tray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "containers/zip/zip_file.h"
#include "foundation/streams/mem_stream.h"
#include "tests/child_process.h"
#include "tests/file_faults.h"
#include "tests/temp_dir.h"
#include "tests/zip_fixture.h"

namespace WexoTray {
namespace {

namespace fs = std::filesystem;
using WexoUtils::Guid;

// Differs from the local provider's GUID, so items with it have no file in the tray folder.
constexpr const char* kWeb = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

std::string S(const String& text) {
    return std::string(text.GetString(), text.GetString() + text.GetLength());
}

String W(const fs::path& path) { return path.wstring().c_str(); }

// Keeps list order, which the tests compare along with the names.
std::vector<std::string> Names(const WTrayItems& items) {
    std::vector<std::string> names;
    for (const WTrayItem& item : items) names.push_back(S(item.Name()));
    return names;
}

// The ID is nil, so the real one is assigned when the index is written and has to be read back
// through Items().
WTrayItem WebItem(const wchar_t* id, const wchar_t* name) {
    return WTrayItem(Guid::ParseNarrow(kWeb), id, Guid(), name, 6, nullptr, nullptr, nullptr, false,
                     nullptr, nullptr, {});
}

// A package file with the given entries, written by the fixture builder, not by the engine.
void WritePackage(const fs::path& path,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
    WexoTest::ZipFixture::Archive archive;
    for (const auto& [name, data] : entries)
        archive.entries.push_back({.name = name, .data = data});
    const auto bytes = WexoTest::ZipFixture::Build(archive);
    // The unnamed stream closes with this statement, so the package is complete when the function
    // returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Index(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><trayIndex>" + items + "</trayIndex>";
}

// There is no "id" attribute, so the item is read with a nil ID. The arguments are not escaped and
// must be free of XML special characters.
std::string WebEntry(const std::string& id, const std::string& name) {
    return "<item providerID=\"" + std::string(kWeb) + "\" providerItemID=\"" + id + "\" name=\"" +
           name + "\" assetType=\"vector\"/>";
}

std::vector<std::string> EntryNames(const fs::path& package) {
    std::vector<std::string> names;
    ZipFile zip = ZipFile::Open(W(package), ZipFile::OpenMode::ReadOnly);
    for (const String& name : zip.GetEntryNames(L".*")) names.push_back(S(name));
    return names;
}

// A failed read ends the loop just as the end of the data does, so an error shows up as text that
// is too short.
std::string ReadAll(WexoUtils::Stream stream) {
    std::string text;
    char buffer[256];
    uint64_t read = 0;
    while (stream.Read(buffer, sizeof buffer, read) && read > 0) text.append(buffer, read);
    return text;
}

WexoUtils::Stream Bytes(const std::string& text) {
    return WexoUtils::MemStream::CreateFromCopy(text.data(), text.size());
}

// Each test gets a new fixture object and so its own directory. The "Tray" folder is not created
// here, which lets tests start without one.
class TrayTest : public ::testing::Test {
protected:
    fs::path Folder() const { return dir.path() / "Tray"; }
    fs::path Package() const { return Folder() / "Index.Tray"; }
    WexoTest::TempDir dir;
};

TEST_F(TrayTest, WithoutPackageListsTheFolderFilesWithNewIdsEachCall) {
    // Only the first two names may be listed. The others stand for temporary, package, database,
    // backup and hidden files.
    for (const char* name : {"a.png", "b.JPG", "c.tmp", "d.TRAY", "e.db", "f~", ".hidden"}) {
        dir.Write(std::string("Tray/") + name, "x");
    }
    fs::create_directory(Folder() / "sub");
    WTray tray(W(Folder()));
    const WTrayItems first = tray.Items();
    const WTrayItems second = tray.Items();
    EXPECT_EQ(Names(first), (std::vector<std::string>{"a.png", "b.JPG"}));
    ASSERT_EQ(second.size(), 2u);
    // With no index to keep them, IDs are made anew on each call and cannot be stored for later
    // use.
    EXPECT_NE(first[0].ID(), second[0].ID());
    EXPECT_EQ(first[0].AssetType(), 0);
    EXPECT_EQ(first[1].AssetType(), 7);
    EXPECT_TRUE(first[0].IsLocal());
    EXPECT_EQ(S(first[0].ProviderItemID()), (Folder() / "a.png").string());
    // Listing must not create a package as a side effect.
    EXPECT_FALSE(fs::exists(Package()));
    // A tray without a package reports itself read-only, although its files can be listed.
    EXPECT_TRUE(tray.IsReadOnly());
    EXPECT_FALSE(tray.GetThumbnail(LocalProviderGuid(), first[0].ID()));
}

TEST_F(TrayTest, CreateMakesFolderAndAnEmptyIndex) {
    // The parent "deep" is missing as well, so Create has to make the whole path.
    WTray tray(W(dir.path() / "deep" / "Tray"));
    ASSERT_TRUE(tray.Create());
    EXPECT_TRUE(tray.Exists());
    EXPECT_FALSE(tray.IsReadOnly());
    EXPECT_TRUE(tray.Items().empty());
    ZipFile zip =
        ZipFile::Open(W(dir.path() / "deep" / "Tray" / "Index.Tray"), ZipFile::OpenMode::ReadOnly);
    const std::string text = ReadAll(zip.OpenEntry(L"index.xml", false));
    // The search text stops before the closing bracket because an empty element may be written in
    // the short form.
    EXPECT_NE(text.find("<trayIndex"), std::string::npos) << text;
    EXPECT_EQ(text.find("<item"), std::string::npos) << text;
}

TEST_F(TrayTest, AddLocalFileCopiesUnderUniqueNames) {
    const auto source = dir.Write("src/Leaf.pvx", "leaf");
    WTray tray(W(Folder()));
    // The tray folder does not exist yet, so the first pass also covers creating it.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tray.AddLocalFile(W(source)));
    const WTrayItems items = tray.Items();
    // The number goes before the extension and counts from 1; the first copy keeps the plain name.
    EXPECT_EQ(Names(items), (std::vector<std::string>{"Leaf.pvx", "Leaf1.pvx", "Leaf2.pvx"}));
    for (const WTrayItem& item : items) {
        EXPECT_EQ(item.AssetType(), 6);
        EXPECT_EQ(S(item.ProviderItemID()), (Folder() / S(item.Name())).string());
    }
    // Once a package exists, a further call returns the same IDs.
    EXPECT_EQ(tray.Items()[2].ID(), items[2].ID());
}

// A copy that cannot reach the disk, or an index that cannot be saved after it, leaves the
// tray as it was: no file of the copy in its folder, the index whole.
TEST_F(TrayTest, AFailedAddLocalFileLeavesTheTrayAsItWas) {
    const auto source = dir.Write("src/Leaf.pvx", "leaf");
    WTray tray(W(Folder()));
    // Gives the tray a package and an entry that a failed save could damage.
    ASSERT_TRUE(tray.AddItem(WebItem(L"w1", L"Web")));
    const auto folderNames = [&] {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(Folder()))
            names.push_back(item.path().filename().string());
        return names;
    };
    // The list includes the package and would also reveal a leftover temporary file.
    const std::vector<std::string> before = folderNames();
    // The first flush is the copy's, the second the new index entry's.
    for (const int failingSync : {1, 2}) {
        SCOPED_TRACE(failingSync);
        {
            // The inner scope ends the fault before the checks below read the folder and the
            // index.
            WexoTest::FileFaults faults;
            faults.failingSync = failingSync;
            EXPECT_FALSE(tray.AddLocalFile(W(source)));
        }
        EXPECT_EQ(before, folderNames());
        EXPECT_EQ(Names(tray.Items()), std::vector<std::string>{"Web"});
    }
    EXPECT_TRUE(tray.AddLocalFile(W(source)));
    // The plain name "Leaf.pvx" is free, which shows that the failed attempts left no file holding
    // it.
    EXPECT_EQ(Names(tray.Items()), (std::vector<std::string>{"Web", "Leaf.pvx"}));
}

TEST_F(TrayTest, StrayPackagesAreMergedAndDeleted) {
    fs::create_directories(Folder());
    // The tray's own index knows "w1". Packages a and c repeat that identifier under other names,
    // and b brings the new "w2". The broken package is a valid zip without "index.xml", the
    // garbage one no zip at all.
    WritePackage(Package(), {{"index.xml", Index(WebEntry("w1", "One"))}});
    WritePackage(Folder() / "a.tray", {{"index.xml", Index(WebEntry("w1", "Same"))}});
    WritePackage(Folder() / "b.tray", {{"index.xml", Index(WebEntry("w2", "Two"))}});
    WritePackage(Folder() / "c.tray", {{"index.xml", Index(WebEntry("w1", "Again"))}});
    WritePackage(Folder() / "broken.tray", {{"other.xml", "x"}});
    std::ofstream(Folder() / "garbage.tray") << "not a zip";

    WTray tray(W(Folder()));
    // This call does the merge. Items are matched by identifier and the tray's own entry wins, so
    // "Same" and "Again" vanish.
    EXPECT_EQ(Names(tray.Items()), (std::vector<std::string>{"One", "Two"}));
    EXPECT_FALSE(fs::exists(Folder() / "a.tray"));
    EXPECT_FALSE(fs::exists(Folder() / "b.tray"));
    EXPECT_FALSE(fs::exists(Folder() / "c.tray"));
    // Packages that could not be read are kept, since their contents were not taken over.
    EXPECT_TRUE(fs::exists(Folder() / "broken.tray"));
    EXPECT_TRUE(fs::exists(Folder() / "garbage.tray"));
    // The merge was written: a second tray object reads it from the package alone.
    EXPECT_EQ(Names(WTray(W(Folder())).Items()), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(TrayTest, StrayPackageWithNothingNewIsDeletedWithoutARewrite) {
    fs::create_directories(Folder());
    WritePackage(Package(), {{"index.xml", Index(WebEntry("w1", "One"))}});
    WritePackage(Folder() / "a.tray", {{"index.xml", Index(WebEntry("w1", "Same"))}});
    // Time and size are taken before the tray is opened; a rewrite would be expected to change the
    // time even if the content stayed equal.
    const auto before = fs::last_write_time(Package());
    const auto size = fs::file_size(Package());
    EXPECT_EQ(Names(WTray(W(Folder())).Items()), (std::vector<std::string>{"One"}));
    EXPECT_FALSE(fs::exists(Folder() / "a.tray"));
    EXPECT_EQ(fs::last_write_time(Package()), before);
    EXPECT_EQ(fs::file_size(Package()), size);
}

TEST_F(TrayTest, MalformedPackagesReadAsEmpty) {
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        cases = {
            {"no index", {{"other", "x"}}},
            {"bad xml", {{"index.xml", "<trayIndex><item"}}},
            {"other root", {{"index.xml", "<list/>"}}},
        };
    for (const auto& [what, entries] : cases) {
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        WritePackage(Package(), entries);
        // This file must be listed in spite of the unusable index.
        dir.Write("Tray/a.png", "x");
        EXPECT_EQ(Names(WTray(W(Folder())).Items()), (std::vector<std::string>{"a.png"})) << what;
        // Reading must not delete or replace a package that it cannot understand.
        EXPECT_TRUE(fs::exists(Package())) << what;
    }
}

TEST_F(TrayTest, DeleteItemRemovesTheEntryOfThatItem) {
    // Shares its name with two web items, so a deletion by name alone could hit the wrong one.
    dir.Write("Tray/Same", "local");
    WTray tray(W(Folder()));
    WTrayItems items = {WebItem(L"w1", L"Same"), WebItem(L"w2", L"Same"), WebItem(L"w3", L"Other")};
    ASSERT_TRUE(tray.SetItems(items));
    // Three web items plus the local file, which is picked up from the folder.
    ASSERT_EQ(tray.Items().size(), 4u);

    struct Case {
        const char* what;
        WTrayItem item;
        bool result;
        std::vector<std::string> left;  // provider item ids of the web items left
        bool fileLeft;
    };
    // The cases run in turn on one tray, so the second starts from what the first left, "w1" and
    // "w3".
    std::vector<Case> cases = {
        // The second web item of that name goes, not the first.
        {"second of two", WebItem(L"w2", L"Same"), false, {"w1", "w3"}, true},
        // No identifier matches: the first item of the name goes.
        {"no identifier", WebItem(L"w9", L"other"), false, {"w1"}, true},
    };
    for (const Case& c : cases) {
        // The result is false although the entry goes: for these web items no file is deleted. In
        // the second case "other" removes "Other", so names are compared ignoring case.
        EXPECT_EQ(tray.DeleteItem(c.item), c.result) << c.what;
        std::vector<std::string> left;
        for (const WTrayItem& item : tray.Items()) {
            if (!item.IsLocal()) left.push_back(S(item.ProviderItemID()));
        }
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(fs::exists(Folder() / "Same"), c.fileLeft) << c.what;
    }
    // The local file of the same name as a web item: the file and its own entry go.
    WTrayItems now = tray.Items();
    // Searched by provider because the remaining web item is also called "Same".
    const auto local =
        std::find_if(now.begin(), now.end(), [](const WTrayItem& i) { return i.IsLocal(); });
    ASSERT_NE(local, now.end());
    EXPECT_TRUE(tray.DeleteItem(*local));
    EXPECT_FALSE(fs::exists(Folder() / "Same"));
    // The one left is the web item "w1", whose entry must survive the deletion of its namesake.
    EXPECT_EQ(Names(tray.Items()), (std::vector<std::string>{"Same"}));
    EXPECT_FALSE(tray.Items()[0].IsLocal());
}

TEST_F(TrayTest, DeleteItemNeverDeletesOutsideTheTray) {
    // The index entry below reaches this file through "../", one level above the tray folder.
    dir.Write("outside.png", "keep");
    dir.Write("Tray/in.png", "x");
    fs::create_directories(Folder());
    WritePackage(Package(), {{"index.xml",
                              Index("<item providerID=\"6253a437-710e-4bda-9e51-052b9f3f41c1\" "
                                    "providerItemID=\"../outside.png\" name=\"outside.png\"/>")}});
    WTray tray(W(Folder()));
    const WTrayItems items = tray.Items();
    // The entry is listed even though its path leads out of the folder. Index entries come first,
    // then files that only the folder knows.
    ASSERT_EQ(Names(items), (std::vector<std::string>{"outside.png", "in.png"}));
    // Deletion is refused because the resolved path lies outside the tray.
    EXPECT_FALSE(tray.DeleteItem(items[0]));
    EXPECT_TRUE(fs::exists(dir.path() / "outside.png"));
}

TEST_F(TrayTest, SetItemsCopiesOutsideLocalFilesIn) {
    const auto source = dir.Write("elsewhere/Pic.gif", "gif");
    WTray tray(W(Folder()));
    // Both items carry the same outside path, but only the first has the local provider and so
    // names a file to copy.
    WTrayItems items = {WTrayItem(LocalProviderGuid(), W(source), Guid(), L"Pic.gif", 7, nullptr,
                                  nullptr, nullptr, false, nullptr, nullptr, {}),
                        WebItem(W(source), L"web")};
    ASSERT_TRUE(tray.SetItems(items));
    // SetItems changes the caller's list: the copied item now holds the name inside the tray,
    // while the web item's identifier is untouched.
    EXPECT_EQ(S(items[0].ProviderItemID()), "Pic.gif");
    EXPECT_EQ(S(items[1].ProviderItemID()), source.string());
    EXPECT_TRUE(fs::exists(Folder() / "Pic.gif"));
    EXPECT_EQ(Names(tray.Items()), (std::vector<std::string>{"Pic.gif", "web"}));
    // Needs to be a variable because SetItems takes a list that it can modify.
    WTrayItems none;
    ASSERT_TRUE(tray.SetItems(none));
    // The web item is gone, but the copied file still lies in the folder and is listed from there.
    EXPECT_EQ(Names(tray.Items()), (std::vector<std::string>{"Pic.gif"}));
}

TEST_F(TrayTest, ThumbnailsAddGetAndOrphanRemoval) {
    WTray tray(W(Folder()));
    WTrayItems items = {WebItem(L"w1", L"One")};
    ASSERT_TRUE(tray.SetItems(items));
    // Read back from the tray, since the item was passed in with a nil ID.
    const Guid id = tray.Items()[0].ID();
    const Guid provider = Guid::ParseNarrow(kWeb);
    // An empty stream is refused.
    EXPECT_FALSE(tray.AddThumbnail(provider, id, WexoUtils::Stream()));
    ASSERT_TRUE(tray.AddThumbnail(provider, id, Bytes("thumb")));
    // The provider's GUID doubles as an item ID that no item has, which makes this thumbnail an
    // orphan.
    ASSERT_TRUE(tray.AddThumbnail(provider, Guid::ParseNarrow(kWeb), Bytes("orphan")));

    WexoUtils::Stream stream = tray.GetThumbnail(provider, id);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream.CanSeek());
    EXPECT_EQ(ReadAll(stream), "thumb");
    // The thumbnail can be read again from the start without asking the tray a second time.
    ASSERT_TRUE(stream.SeekToBegin());
    EXPECT_EQ(ReadAll(stream), "thumb");
    // Releases the thumbnail so that this test holds no stream while the package is rewritten.
    stream = WexoUtils::Stream();

    // Adding an item rewrites the package. That drops the orphan and must carry the owned
    // thumbnail over.
    ASSERT_TRUE(tray.AddItem(WebItem(L"w2", L"Two")));
    EXPECT_EQ(ReadAll(tray.GetThumbnail(provider, id)), "thumb");
    EXPECT_FALSE(tray.GetThumbnail(provider, Guid::ParseNarrow(kWeb)));
}

TEST_F(TrayTest, ZeroIdItemKeepsItsThumbnail) {
    fs::create_directories(Folder());
    const std::string zero =
        std::string("Thumbnails/") + kWeb + "/00000000-0000-0000-0000-000000000000";
    // Both items lack an ID, so both would claim the one thumbnail stored under the zero GUID.
    WritePackage(Package(), {{"index.xml", Index(WebEntry("w1", "One") + WebEntry("w2", "Two"))},
                             {zero, "zero"}});
    WTray tray(W(Folder()));
    // The write gives the two old items fresh IDs and has to move the thumbnail to a matching
    // name.
    ASSERT_TRUE(tray.AddItem(WebItem(L"w3", L"Three")));
    const WTrayItems items = tray.Items();
    ASSERT_EQ(items.size(), 3u);
    ASSERT_FALSE(items[0].ID().IsNil());
    // The first item without an ID receives the thumbnail and the second gets none. Nothing stays
    // under the zero GUID.
    EXPECT_EQ(ReadAll(tray.GetThumbnail(items[0].ProviderID(), items[0].ID())), "zero");
    EXPECT_FALSE(tray.GetThumbnail(items[1].ProviderID(), items[1].ID()));
    EXPECT_FALSE(tray.GetThumbnail(items[0].ProviderID(), Guid()));
}

TEST_F(TrayTest, FolderEntryBelowThumbnailsGoesAloneAndTheWriteSucceeds) {
    fs::create_directories(Folder());
    const std::string kept =
        std::string("Thumbnails/") + kWeb + "/11111111-1111-1111-1111-111111111111";
    // The item has a fixed ID, so the thumbnail in "kept" has an owner. The rest are two folder
    // entries and a name of 60011 characters, still within the 65535 that zip allows.
    WritePackage(Package(), {{"index.xml",
                              Index("<item providerID=\"" + std::string(kWeb) +
                                    "\" providerItemID=\"w1\" "
                                    "id=\"11111111-1111-1111-1111-111111111111\" name=\"One\"/>")},
                             {"Thumbnails/", ""},
                             {"Thumbnails/" + std::string(kWeb) + "/", ""},
                             {kept, "kept"},
                             {"Thumbnails/" + std::string(60000, 'n'), "long"}});
    WTray tray(W(Folder()));
    // Forces a rewrite, which must cope with the folder entries and the very long name.
    ASSERT_TRUE(tray.AddItem(WebItem(L"w2", L"Two")));
    EXPECT_EQ(Names(tray.Items()), (std::vector<std::string>{"One", "Two"}));
    std::vector<std::string> names = EntryNames(Package());
    // Sorted because the order of entries in the package is not under test.
    std::sort(names.begin(), names.end());
    // The long orphan and the provider's folder entry are gone, while "Thumbnails/" itself and the
    // owned thumbnail remain.
    EXPECT_EQ(names, (std::vector<std::string>{"Thumbnails/", kept, "index.xml"}));
}

TEST_F(TrayTest, RenameDeleteAndName) {
    WTray tray(W(Folder()));
    ASSERT_TRUE(tray.Create());
    EXPECT_EQ(S(tray.Name()), "Tray");
    // Only the last part of the argument counts: the folder stays beside its old place, and
    // "elsewhere" is neither needed nor created.
    ASSERT_TRUE(tray.Rename(W(dir.path() / "elsewhere" / "Renamed").GetString()));
    EXPECT_EQ(S(tray.Path()), (dir.path() / "Renamed").string());
    EXPECT_EQ(S(tray.Name()), "Renamed");
    EXPECT_TRUE(fs::exists(dir.path() / "Renamed" / "Index.Tray"));
    EXPECT_FALSE(tray.IsReadOnly());
    // An existing folder of the wanted name makes the rename fail, and the tray keeps its name and
    // path.
    fs::create_directory(dir.path() / "Taken");
    EXPECT_FALSE(tray.Rename(L"Taken"));
    EXPECT_EQ(S(tray.Name()), "Renamed");
    ASSERT_TRUE(tray.Delete());
    EXPECT_FALSE(tray.Exists());
}

// Read-only is what the user may do: another user's package, or a package in another user's
// folder, cannot be replaced, and the answer says so before a write fails.
TEST_F(TrayTest, IsReadOnlyForAUserWhoMayNotReplaceThePackage) {
    constexpr uid_t kRoot = 0;
    constexpr uid_t kNobody = 65534;
    // In the last row the user owns the package but not the folder. It is still read-only, because
    // replacing a file needs write access to its folder.
    const struct {
        uid_t folderOwner;
        uid_t packageOwner;
        bool readOnly;
    } rows[] = {
        {kNobody, kNobody, false},
        {kRoot, kRoot, true},
        {kRoot, kNobody, true},
    };
    if (geteuid() != 0) GTEST_SKIP() << "only root can make another user's files";
    // The other user must be able to pass through the temporary directory to reach the tray.
    fs::permissions(dir.path(), fs::perms(0755));
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "folder of " << row.folderOwner << ", package of " << row.packageOwner);
        {
            WTray made(W(Folder()));
            ASSERT_TRUE(made.Create());
        }
        // Sets fixed modes so that the outcome depends on ownership and not on the umask.
        fs::permissions(Folder(), fs::perms(0755));
        fs::permissions(Package(), fs::perms(0644));
        ASSERT_EQ(::chown(Folder().c_str(), row.folderOwner, row.folderOwner), 0);
        ASSERT_EQ(::chown(Package().c_str(), row.packageOwner, row.packageOwner), 0);
        // The callback reports by text, with an empty string for success, and the comparison is
        // made outside it.
        const std::string answer = WexoTest::RunAsNobody([&]() -> std::string {
            // A package that cannot be reached could pass for a read-only one and hide a faulty
            // setup.
            if (!fs::exists(Package())) return "the package cannot be reached";
            WTray tray(W(Folder()));
            if (tray.IsReadOnly() != row.readOnly) return "IsReadOnly answers the other way";
            // The write must succeed exactly when IsReadOnly said false, so equality with the
            // expected read-only value is the error.
            if (tray.AddItem(WebItem(L"w1", L"Web")) == row.readOnly)
                return "a write does not agree with IsReadOnly";
            return {};
        });
        EXPECT_EQ(answer, "");
        // Clears the folder so that the next row can create it with other owners.
        fs::remove_all(Folder());
    }
}

// Only the system's rule binds: root may write into a folder without write bits, while the
// package's own read-only bit holds for everyone.
TEST_F(TrayTest, IsReadOnlyFollowsThisProcessAndThePackagesBit) {
    WTray tray(W(Folder()));
    ASSERT_TRUE(tray.Create());
    fs::permissions(Folder(), fs::perms(0555));
    // The expected value depends on who runs the test: root passes the missing write bits, other
    // users do not.
    EXPECT_EQ(tray.IsReadOnly(), geteuid() != 0);
    // Gives the folder its write bit back so that the next check rests on the package's mode
    // alone.
    fs::permissions(Folder(), fs::perms(0755));
    fs::permissions(Package(), fs::perms(0444));
    EXPECT_TRUE(tray.IsReadOnly());
}

}  // namespace
}  // namespace WexoTray
