/*
 * Exercises the tray order and the legacy conversion against real files in a temporary folder. The
 * fixture supplies the root path, and the helpers turn wide strings and lists into standard types
 * that can be compared and printed. The first tests cover the scan, the order file and its stored
 * form; the later ones feed in legacy root files and zipped packages, then look at both the
 * answers and what is left on disk.
 */
#include "trays/trays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/io/file.h"
#include "tests/temp_dir.h"
#include "tests/zip_fixture.h"
#include "trays/legacy_tray.h"
#include "trays/tray.h"

namespace WexoTray {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLocal = "6253a437-710e-4bda-9e51-052b9f3f41c1";
constexpr const char* kWeb = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

// Narrows one wide character to one char, which is exact for ASCII text only.
std::string S(const String& text) {
    return std::string(text.GetString(), text.GetString() + text.GetLength());
}

String W(const fs::path& path) { return path.wstring().c_str(); }

// Binary mode keeps the bytes as they are on disk, which the check for a byte order mark relies
// on. A missing file reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::pair<std::string, bool>> Plain(const TraysInfoList& info) {
    std::vector<std::pair<std::string, bool>> plain;
    for (const auto& [path, visible] : info) plain.emplace_back(S(path), visible);
    return plain;
}

// A package here is a zip archive with the single entry "tray.xml". The stream is a temporary, so
// the file is closed by the time the function returns.
void WritePackage(const fs::path& path, const std::string& trayXml) {
    WexoTest::ZipFixture::Archive archive;
    archive.entries.push_back({.name = "tray.xml", .data = trayXml});
    const auto bytes = WexoTest::ZipFixture::Build(archive);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Root() just names a path below the temporary folder; the tests have to create it themselves.
class TraysTest : public ::testing::Test {
protected:
    fs::path Root() const { return dir.path() / "root"; }
    std::string R(const std::string& name) const { return (Root() / name).string(); }
    WexoTest::TempDir dir;
};

// B is created before A but expected after it, so the result must not follow creation order. The
// upper-case "x.TMP" checks that the extension filter ignores case, and the plain file must not
// appear as a tray.
TEST_F(TraysTest, FolderScanWithoutOrderFile) {
    for (const char* name : {"B", "A", "old~", "x.TMP", ".hidden"})
        fs::create_directories(Root() / name);
    dir.Write("root/file", "x");
    const WTrays trays(W(Root()));
    EXPECT_EQ(Plain(trays.TraysInfo()),
              (std::vector<std::pair<std::string, bool>>{{R("A"), true}, {R("B"), true}}));
    EXPECT_FALSE(fs::exists(Root() / "TrayOrder.xml"));
}

// "Gone" has no folder and drops out of the answer, yet stays in the file because reading without
// legacy files writes nothing. "TRUE" reads as hidden, and the absolute path for A is accepted
// next to the prefixed ones.
TEST_F(TraysTest, OrderFileWinsAndKeepsListedSkippedFolders) {
    for (const char* name : {"A", "B", "old~"}) fs::create_directories(Root() / name);
    dir.Write(
        "root/TrayOrder.xml",
        "<trays><tray visible=\"true\" path=\"*\\old~\"/><tray visible=\"false\" path=\"*\\B\"/>"
        "<tray visible=\"true\" path=\"*\\Gone\"/><tray visible=\"TRUE\" path=\"" +
            R("A") + "\"/></trays>");
    EXPECT_EQ(Plain(WTrays(W(Root())).TraysInfo()),
              (std::vector<std::pair<std::string, bool>>{
                  {R("old~"), true}, {R("B"), false}, {R("A"), false}}));
    EXPECT_NE(ReadFile(Root() / "TrayOrder.xml").find("Gone"), std::string::npos);
}

TEST_F(TraysTest, SetTraysInfoStoresRootRelativePaths) {
    fs::create_directories(Root());
    const std::string sibling = Root().string() + "Sibling/T";
    // With and without a trailing slash the root must give the same stored text. The sibling path
    // shares the root's characters but not its folder, so it has to stay absolute.
    for (const std::string& root : {Root().string(), Root().string() + "/"}) {
        WTrays trays(String(std::wstring(root.begin(), root.end()).c_str()));
        trays.SetTraysInfo({{W(Root() / "A"), true},
                            {W(Root() / "sub" / "B"), false},
                            {String(std::wstring(sibling.begin(), sibling.end()).c_str()), true}});
        const std::string text = ReadFile(Root() / "TrayOrder.xml");
        EXPECT_NE(text.find("<tray visible=\"true\" path=\"*\\A\" />"), std::string::npos) << text;
        // Just the prefix carries a backslash; the separator inside the rest is stored as it came.
        EXPECT_NE(text.find("path=\"*\\sub/B\""), std::string::npos) << text;
        EXPECT_NE(text.find("path=\"" + sibling + "\""), std::string::npos) << text;
        EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos);
    }
    WTrays(W(Root())).SetTraysInfo({});
    const std::string empty = ReadFile(Root() / "TrayOrder.xml");
    EXPECT_NE(empty.find("<trays"), std::string::npos) << empty;
    // The space after "<tray" keeps the search from matching the root element "<trays".
    EXPECT_EQ(empty.find("<tray "), std::string::npos) << empty;
}

// The three entries cover a plain folder, a package that is converted, and an index file that
// stands for its folder A. The other two files must survive: one lacks the name prefix, the other
// does not parse.
TEST_F(TraysTest, LegacyRootFilesAreReadOnceAndTheirOrderKept) {
    fs::create_directories(Root() / "A");
    fs::create_directories(Root() / "B");
    WritePackage(Root() / "Old.pkg", "<StoredTray/>");
    dir.Write("root/ROOTTRAYS.XML",
              "<ArrayOfTray><Tray Path=\"*\\B\" Visible=\"false\"/><Tray Path=\"*\\Old.pkg\" "
              "Visible=\"true\"/>"
              "<Tray Path=\"*\\A\\Index.Tray\" Visible=\"true\"/></ArrayOfTray>");
    dir.Write("root/myroottray.xml", "<ArrayOfTray><Tray Path=\"*\\A\"/></ArrayOfTray>");
    dir.Write("root/roottray-broken.xml", "<ArrayOfTray><Tray");
    const std::vector<std::pair<std::string, bool>> want = {
        {R("B"), false}, {R("Old"), true}, {R("A"), true}};
    EXPECT_EQ(Plain(WTrays(W(Root())).TraysInfo()), want);
    EXPECT_FALSE(fs::exists(Root() / "ROOTTRAYS.XML"));
    EXPECT_FALSE(fs::exists(Root() / "Old.pkg"));
    EXPECT_TRUE(fs::exists(Root() / "myroottray.xml"));
    EXPECT_TRUE(fs::exists(Root() / "roottray-broken.xml"));
    // The legacy file is gone by now, so the same answer has to come from the order file.
    EXPECT_EQ(Plain(WTrays(W(Root())).TraysInfo()), want);
}

TEST_F(TraysTest, LegacyConversionWithShortcutsAndCopies) {
    const auto picture = dir.Write("elsewhere/Sun.jpg", "sun");
    const std::string favorites =
        std::string("<StoredTray><Note/>") + "<Favorite Provider=\"" + kLocal +
        "\" Title=\"Sun\" URI=\"" + picture.string() + "\" UniqueName=\"Sun.jpg\"/>" +
        "<Favorite Provider=\"" + kWeb +
        "\" Title=\"Web\" URI=\"ignored\" PurchaseURI=\"https://shop\" IsComp=\"true\"/>" +
        "</StoredTray>";
    for (const bool copy : {false, true}) {
        // Starting each pass with an empty root keeps the folder converted in the first pass out
        // of the second.
        fs::remove_all(Root());
        fs::create_directories(Root());
        WritePackage(Root() / "Old.tray", favorites);
        EXPECT_EQ(S(WLegacyTray::AutoConvertIfLegacyFormat(W(Root() / "Old.tray"), copy)),
                  R("Old"));
        EXPECT_FALSE(fs::exists(Root() / "Old.tray"));
        const WTrayItems items = WTray(W(Root() / "Old")).Items();
        ASSERT_EQ(items.size(), 2u) << copy;
        // Without copying, the tray holds a shortcut to the picture; with copying, the picture
        // itself.
        const std::string local = copy ? R("Old/Sun.jpg") : R("Old/Sun.jpg.lnk");
        EXPECT_EQ(S(items[0].ProviderItemID()), local);
        EXPECT_EQ(items[0].AssetType(), 7);
        if (!copy) {
            EXPECT_EQ(S(SystemIO::File::ResolveShortcut(items[0].ProviderItemID())),
                      picture.string());
        }
        EXPECT_EQ(S(items[1].ProviderItemID()).rfind("UnknownProviderItemID", 0), 0u);
        // 21 is the length of the prefix checked above, so 36 characters must follow it.
        EXPECT_EQ(S(items[1].ProviderItemID()).size(), 21u + 36u);
        EXPECT_EQ(S(items[1].WebsiteUrl()), "https://shop");
        EXPECT_TRUE(items[1].IsComp());
    }
}

// The favorite points to a picture that does not exist, so the conversion fails: the folder path
// is answered all the same, the package stays, and no half-made folder remains.
TEST_F(TraysTest, FailedConversionRollsBackAndIndexTrayIsAnswered) {
    fs::create_directories(Root());
    WritePackage(Root() / "Bad.tray", std::string("<StoredTray><Favorite Provider=\"") + kLocal +
                                          "\" URI=\"" + R("missing.jpg") + "\"/></StoredTray>");
    EXPECT_EQ(S(WLegacyTray::AutoConvertIfLegacyFormat(W(Root() / "Bad.tray"), false)), R("Bad"));
    EXPECT_TRUE(fs::exists(Root() / "Bad.tray"));
    EXPECT_FALSE(fs::exists(Root() / "Bad"));

    // An index file path is answered with its parent folder in any case of the name, and nothing
    // is created on disk for it.
    EXPECT_EQ(S(WLegacyTray::AutoConvertIfLegacyFormat(W(Root() / "T" / "index.TRAY"), false)),
              R("T"));
    EXPECT_FALSE(fs::exists(Root() / "T"));
}

}  // namespace
}  // namespace WexoTray
