// Peers read what the trays write: unzip and Python's zipfile the index package, lnkinfo the
// shortcuts that a legacy conversion leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/streams/mem_stream.h"
#include "tests/peer_process.h"
#include "tests/temp_dir.h"
#include "tests/zip_fixture.h"
#include "trays/legacy_tray.h"
#include "trays/tray.h"

namespace WexoTray {
namespace {

namespace fs = std::filesystem;

String W(const fs::path& path) { return path.wstring().c_str(); }

std::string S(const String& text) {
    return std::string(text.GetString(), text.GetString() + text.GetLength());
}

TEST(TrayPeers, IndexPackagePassesUnzipAndZipfile) {
    WexoTest::TempDir dir;
    // Lies outside the tray folder, so adding it has to copy the file in.
    const auto source = dir.Write("src/Pic.jpg", "picture");
    WTray tray(W(dir.path() / "Tray"));
    ASSERT_TRUE(tray.AddLocalFile(W(source)));
    // Read back from the tray because the thumbnail is stored under the ID that the index holds.
    const WTrayItem item = tray.Items()[0];
    const char thumb[] = "thumbnail bytes";
    // The terminating zero is left out, so 15 bytes are stored, the length looked for in the
    // Python output.
    ASSERT_TRUE(tray.AddThumbnail(item.ProviderID(), item.ID(),
                                  WexoUtils::MemStream::CreateFromCopy(thumb, sizeof thumb - 1)));
    const std::string package = (dir.path() / "Tray" / "Index.Tray").string();

    const WexoTest::ProcessResult unzip = WexoTest::UnzipTest(package);
    EXPECT_EQ(unzip.status, 0) << unzip.output;

    // testzip reads every entry and returns None when no checksum fails. The script then prints
    // each name with its unpacked size, followed by the index text.
    const WexoTest::ProcessResult python = WexoTest::RunPython(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for name in sorted(z.namelist()): print(name, len(z.read(name)))\n"
        "print(z.read('index.xml').decode('utf-8'))\n",
        {package});
    ASSERT_EQ(python.status, 0) << python.output;
    const std::string thumbName = "Thumbnails/" + std::string(S(item.ProviderID().ToString())) +
                                  "/" + std::string(S(item.ID().ToString()));
    EXPECT_NE(python.output.find(thumbName + " 15"), std::string::npos) << python.output;
    // The index stores the path relative to the tray folder, here just the file name.
    EXPECT_NE(python.output.find("providerItemID=\"Pic.jpg\""), std::string::npos) << python.output;
}

TEST(TrayPeers, ConversionShortcutsPassLnkinfo) {
    // "command" is built into the shell, hence the call through sh. Without the tool the test is
    // skipped, not failed.
    if (WexoTest::RunProcess({"sh", "-c", "command -v lnkinfo"}).status != 0) {
        GTEST_SKIP() << "lnkinfo not installed";
    }
    WexoTest::TempDir dir;
    const auto picture = dir.Write("elsewhere/Sun.jpg", "sun");
    WexoTest::ZipFixture::Archive archive;
    // A legacy tray is built here as a zip whose "tray.xml" names the picture by its full path.
    archive.entries.push_back(
        {.name = "tray.xml",
         .data = "<StoredTray><Favorite Provider=\"6253a437-710e-4bda-9e51-052b9f3f41c1\" URI=\"" +
                 picture.string() + "\" Title=\"Sun\"/></StoredTray>"});
    const auto bytes = WexoTest::ZipFixture::Build(archive);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the conversion opens it.
    std::ofstream(dir.path() / "Old.tray", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    WLegacyTray::AutoConvertIfLegacyFormat(W(dir.path() / "Old.tray"), false);
    // "Old.tray" has become the folder "Old". The link is named after the target file, "Sun.jpg"
    // plus ".lnk", not after the title "Sun".
    const WexoTest::ProcessResult info =
        WexoTest::RunProcess({"lnkinfo", (dir.path() / "Old" / "Sun.jpg.lnk").string()});
    EXPECT_EQ(info.status, 0) << info.output;
    // A link that parses could still point elsewhere, so the target path must appear too.
    EXPECT_NE(info.output.find(picture.string()), std::string::npos) << info.output;
}

}  // namespace
}  // namespace WexoTray
