/*
 * Checks FontContainer against packages written to a temporary folder: which names it lists, which
 * files it refuses, and what disposal leaves behind. The fixture's Package writes the input, the
 * test opens it by path, and file contents read before and after show that failing and disposing
 * leave the disk alone. Both open modes are used, since a missing file is refused in one and
 * accepted in the other.
 */
#include "containers/managed/font_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/clr/exception.h"
#include "tests/font_package.h"
#include "tests/temp_dir.h"

namespace WexoInterop {
namespace {

namespace fs = std::filesystem;
using WexoTest::FontXml;

// A "font" element with this full name.
std::string Font(const std::string& fullName) {
    // The name goes into the attribute as it is, so a quote or an ampersand in it would break the
    // XML.
    return R"(<font metadata-version="1.2" FullFontName=")" + fullName + R"("/>)";
}

// What the folder holds: each file's name and bytes.
std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.emplace_back(entry.path().filename(), WexoTest::FileText(entry.path()));
    }
    // directory_iterator gives no fixed order; sorted pairs let two snapshots be compared with ==.
    std::sort(files.begin(), files.end());
    return files;
}

class ManagedFontContainerTest : public ::testing::Test {
protected:
    // Every package of a test goes to the same path, so a case in a loop takes the place of the
    // one before. nullopt stands for a package without font.xml.
    fs::path Package(const std::optional<std::string>& fontXml,
                     const char* mimeType = WexoTest::kFontPackageType) {
        const fs::path path = dir_.path() / "fonts.zip";
        WexoTest::WriteFontPackage(path, fontXml, mimeType);
        return path;
    }

    WexoTest::TempDir dir_;
};

TEST_F(ManagedFontContainerTest, FontNamesAreTheFirstBracketedPieceOfEachFullName) {
    const fs::path path =
        Package(FontXml(Font("[Plain] [Plain Bold]") + Font("Plain Bold") + Font("Plain]") +
                        Font("[ Plain ]") + Font("") + R"(<font FullFontName="Unread"/>)" +
                        Font("[Plain] [Plain Bold]") + Font("\xC3\x9C\xF0\x9F\x98\x80")));
    for (const auto mode : {ZipFileOpenMode::ReadOnly, ZipFileOpenMode::ReadWrite}) {
        FontContainer container(path.u16string(), mode);
        EXPECT_TRUE(container.IsValid());
        // Eight records give six names: the empty name and the record without metadata-version add
        // none, and the repeated "[Plain] [Plain Bold]" is listed again, not merged.
        EXPECT_EQ((std::vector<std::u16string>{u"Plain", u"Plain Bold", u"Plain", u"Plain",
                                               u"Plain", u"\u00DC\U0001F600"}),
                  container.GetFontNames());
    }
}

// Every refusal throws the parameterless invalid data exception and leaves the folder as it was.
TEST_F(ManagedFontContainerTest, PackagesThatDoNotOpenThrowAndChangeNothingOnDisk) {
    struct Case {
        const char* what;
        std::optional<std::string> fontXml;
        const char* mimeType;
    } cases[] = {
        {"malformed font.xml", std::string("<fonts><font metadata-version='1'>"),
         WexoTest::kFontPackageType},
        {"no font.xml", std::nullopt, WexoTest::kFontPackageType},
        {"the last record without a version", FontXml(Font("A") + R"(<font FullFontName="B"/>)"),
         WexoTest::kFontPackageType},
        {"the type in capitals", FontXml(Font("A")), "APPLICATION/X-VND.BASKO.TPK.FONT+ZIP"},
    };
    for (const Case& c : cases) {
        const fs::path path = Package(c.fontXml, c.mimeType);
        const auto before = Snapshot(dir_.path());
        for (const auto mode : {ZipFileOpenMode::ReadOnly, ZipFileOpenMode::ReadWrite}) {
            // A plain try block, because EXPECT_THROW would check the type but not the message.
            // ADD_FAILURE is reached only when the constructor returns.
            try {
                FontContainer container(path.u16string(), mode);
                ADD_FAILURE() << c.what << " opened";
            } catch (const Platform::Clr::InvalidDataException& e) {
                EXPECT_STREQ(e.what(), "Found invalid data while decoding.") << c.what;
            }
            EXPECT_EQ(before, Snapshot(dir_.path())) << c.what;
        }
    }
    // Not even a zip archive.
    const fs::path text = dir_.path() / "text.zip";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the constructor opens the file.
    std::ofstream(text) << "plain text";
    EXPECT_THROW(FontContainer(text.u16string(), ZipFileOpenMode::ReadWrite),
                 Platform::Clr::InvalidDataException);
    EXPECT_EQ("plain text", WexoTest::FileText(text));
}

TEST_F(ManagedFontContainerTest, AMissingFileThrowsReadOnlyAndIsAnEmptyPackageReadWrite) {
    const fs::path path = dir_.path() / "missing.zip";
    EXPECT_THROW(FontContainer(path.u16string(), ZipFileOpenMode::ReadOnly),
                 Platform::Clr::InvalidDataException);
    EXPECT_FALSE(fs::exists(path));
    {
        // The inner scope runs the destructor before the file is looked for again.
        FontContainer container(path.u16string(), ZipFileOpenMode::ReadWrite);
        EXPECT_FALSE(container.IsValid());
        EXPECT_TRUE(container.GetFontNames().empty());
    }
    // Nothing was committed, so nothing stays behind.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ManagedFontContainerTest, DisposalReleasesThePackageOnceAndCommitsNothing) {
    const fs::path path = Package(FontXml(Font("[Plain]")));
    const std::string before = WexoTest::FileText(path);
    // ReadWrite is the mode in which a commit could alter the file, so equal bytes afterwards mean
    // something.
    FontContainer container(path.u16string(), ZipFileOpenMode::ReadWrite);
    container.Dispose();
    EXPECT_FALSE(container.IsValid());
    EXPECT_TRUE(container.GetFontNames().empty());
    container.Dispose();
    EXPECT_EQ(before, WexoTest::FileText(path));
    // Released: the file can be opened and replaced again.
    FontContainer again(path.u16string(), ZipFileOpenMode::ReadWrite);
    EXPECT_EQ(std::vector<std::u16string>{u"Plain"}, again.GetFontNames());
}

}  // namespace
}  // namespace WexoInterop
