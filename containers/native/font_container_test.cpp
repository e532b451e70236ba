/*
 * Writes small font packages to a temporary folder and opens them through FontContainer, comparing
 * the records with the font XML that went in. A table covers existing files in both open modes;
 * the other tests cover a missing file, a handle that was never opened and records kept after
 * their handle has gone. Together they separate three states: an empty handle, an open package
 * without records, and one with records.
 */
#include "containers/native/font_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/font_package.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"

namespace fs = std::filesystem;
using Mode = ZipFile::OpenMode;
using WexoTest::FontXml;
using WexoTest::Wide;

namespace {

// Carries a metadata-version, so a list that ends with this element can be read.
constexpr const char* kPlain = R"(<font metadata-version="1.2" FullFontName="[Plain]"/>)";

}  // namespace

class FontContainerTest : public ::testing::Test {
protected:
    // Without fontXml the package has no font.xml, and a null mimeType leaves it without a type.
    // Each call writes a new file, p1.zip, p2.zip and so on.
    fs::path Package(const std::optional<std::string>& fontXml,
                     const char* mimeType = WexoTest::kFontPackageType) {
        const fs::path path = dir_.path() / ("p" + std::to_string(++count_) + ".zip");
        WexoTest::WriteFontPackage(path, fontXml, mimeType);
        return path;
    }

    WexoTest::TempDir dir_;
    int count_ = 0;
};

// Which packages open, and the full names of the records they hold.
TEST_F(FontContainerTest, OpenReadsOneRecordPerChildOfTheRoot) {
    // The version on the last child decides for the whole list: "A" without one followed by
    // "[Plain]" gives two records, while the reverse order gives an empty handle. A record without
    // FullFontName still counts and has an empty name, and the XML comment between two elements
    // makes no record.
    struct Case {
        const char* what;
        std::optional<std::string> fontXml;
        const char* mimeType;
        std::vector<std::wstring> names;  // empty: the handle is empty
    } cases[] = {
        {"two records",
         FontXml(std::string(kPlain) + R"(<font metadata-version="1" FullFontName="B"/>)"),
         WexoTest::kFontPackageType,
         {L"[Plain]", L"B"}},
        {"a root and children of other names",
         R"(<catalog xmlns="urn:basko:namespaces:tpk:xmlns:font"><entry metadata-version="1" )"
         R"(FullFontName="X"/><!-- c --><f metadata-version="1"/></catalog>)",
         WexoTest::kFontPackageType,
         {L"X", L""}},
        // Attributes are names of the font namespace.
        {"no namespace",
         std::string(R"(<fonts><font metadata-version="1"/></fonts>)"),
         WexoTest::kFontPackageType,
         {}},
        {"only the last with a version",
         FontXml(R"(<font FullFontName="A"/>)" + std::string(kPlain)),
         WexoTest::kFontPackageType,
         {L"", L"[Plain]"}},
        {"the last without a version",
         FontXml(std::string(kPlain) + R"(<font FullFontName="A"/>)"),
         WexoTest::kFontPackageType,
         {}},
        {"a root without children", FontXml(""), WexoTest::kFontPackageType, {}},
        {"malformed font.xml",
         std::string("<fonts><font metadata-version=\"1\"></fonts>"),
         WexoTest::kFontPackageType,
         {}},
        {"no font.xml", std::nullopt, WexoTest::kFontPackageType, {}},
        {"the type in other letter case",
         FontXml(kPlain),
         "application/X-VND.basko.tpk.font+zip",
         {}},
        {"another type", FontXml(kPlain), "application/x-vnd.basko.tpk.fill+zip", {}},
        {"no type", FontXml(kPlain), nullptr, {}},
    };
    for (const Case& c : cases) {
        const fs::path path = Package(c.fontXml, c.mimeType);
        // Both modes open the same file. The handle is dropped without a commit, so the first pass
        // leaves the package as it was for the second.
        for (const Mode mode : {Mode::ReadOnly, Mode::ReadWrite}) {
            const FontContainer font = FontContainer::Open(path.wstring().c_str(), mode);
            std::vector<std::wstring> names;
            // An empty handle gives null here, so names stays empty and matches the cases that
            // expect no package.
            if (const auto* records = font.GetFontTpkVector()) {
                for (const auto& record : *records) names.push_back(Wide(record->FullFontName));
            }
            EXPECT_EQ(c.names, names) << c.what;
            EXPECT_EQ(!c.names.empty(), font.IsValid()) << c.what;
            EXPECT_EQ(!c.names.empty(), static_cast<bool>(font)) << c.what;
        }
    }
}

// An existing package with no records gives an empty handle, but a newly created one gives a live
// handle with an empty list. Code that needs records must therefore ask IsValid and not just test
// the handle.
TEST_F(FontContainerTest, AMissingFileIsANewEmptyPackageOnlyInWritableModes) {
    const fs::path path = dir_.path() / "new.zip";
    EXPECT_FALSE(FontContainer::Open(path.wstring().c_str(), Mode::ReadOnly));
    // The failed read-only open must not leave a file behind, or the writable open below would no
    // longer find the path missing.
    EXPECT_FALSE(fs::exists(path));
    const FontContainer font = FontContainer::Open(path.wstring().c_str(), Mode::ReadWrite);
    ASSERT_TRUE(font);
    EXPECT_FALSE(font.IsValid());
    // The list exists but is empty; null is kept for a handle without an engine.
    ASSERT_NE(nullptr, font.GetFontTpkVector());
    EXPECT_TRUE(font.GetFontTpkVector()->empty());
    EXPECT_EQ(L"application/x-vnd.basko.tpk.font+zip", Wide(font.GetEngine()->GetMimeType()));
}

TEST_F(FontContainerTest, AnEmptyHandleHasNoRecords) {
    const FontContainer font;
    EXPECT_FALSE(font.IsValid());
    EXPECT_EQ(nullptr, font.GetFontTpkVector());
}

TEST_F(FontContainerTest, RecordsOutliveTheHandleThroughTheirSharedPointers) {
    std::shared_ptr<FontTpkInfo> kept;
    {
        // The temporary path and string live until the end of the full expression, so the pointer
        // from c_str() holds for the whole call.
        const FontContainer font =
            FontContainer::Open(Package(FontXml(kPlain)).wstring().c_str(), Mode::ReadOnly);
        ASSERT_TRUE(font.IsValid());
        // Copies the shared pointer, so this record has a second owner when the handle and its
        // list go at the end of the block.
        kept = font.GetFontTpkVector()->front();
    }
    EXPECT_EQ(L"[Plain]", Wide(kept->FullFontName));
}
