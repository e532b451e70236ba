/*
 * Checks PvxContainer against files made with the native class. kRows is the shared source:
 * MakeZip stores its values, and CheckEveryRow reads them back through the string getter and each
 * typed getter and compares them with the same rows. MakeStorage wraps the bytes of a finished
 * file in a compound file, so both forms must give equal results. Other tests cover refused,
 * missing and newly created files, and what a container still answers once closed or disposed.
 */
#include "containers/managed/pvx_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <typeinfo>
#include <variant>

#include "containers/native/pvx_container.h"
#include "platform/clr/exception.h"
#include "tests/compound_file_fixture.h"
#include "tests/temp_dir.h"
#include "xml/metadata/schema.h"

namespace WexoInterop {
namespace {

namespace fs = std::filesystem;
namespace Pvx = PvxSchema::Metadata;
using P = PvxMetadataProperty;
using WString = WexoPlatform::WexoStringW;

// What the row holds in the fixture; monostate: nothing that a getter reads.
using Value = std::variant<std::monostate, int32_t, double, bool, std::u16string>;

// A descriptor with no value marks a property that is stored but must stay unreadable; no
// descriptor means that MakeZip skips the row.
struct Row {
    P prop;
    const Metadata::Property::Def* def;  // null: the fixture stores nothing for it
    Value value;
};

// The literal picks the variant's type: 300.0 is held as double, where 300 would be held as
// int32_t and change which typed getter is expected to succeed.
const Row kRows[] = {
    {P::CoreVersion, &Pvx::CoreVersion, 24},
    {P::BuildNumber, &Pvx::BuildNumber, 1234},
    {P::AppVersion, &Pvx::AppVersion, 3},
    {P::Locale, &Pvx::Locale, 1033},
    {P::Platform, &Pvx::Platform, 2},
    {P::ProductId, &Pvx::ProductId, 7},
    {P::ProductName, &Pvx::ProductName, u"Suite"},
    {P::ClipRect, nullptr, {}},
    // Stored, but read by no getter.
    {P::FontsUsed, &Pvx::FontsUsed, {}},
    {P::ColorSpace, &Pvx::ColorSpace, u"CMYK"},
    {P::NumLayers, &Pvx::NumLayers, 3},
    {P::NumPages, &Pvx::NumPages, 2},
    {P::PageWidth, &Pvx::PageWidth, 210.5},
    {P::PageHeight, &Pvx::PageHeight, 297.25},
    {P::PageDimensions, &Pvx::PageDimensions, u"210 x 297 mm"},
    {P::PageSizeName, &Pvx::PageSizeName, u"A4"},
    {P::PageOrientation, &Pvx::PageOrientation, 1},
    {P::EmbeddedOleObjects, &Pvx::EmbeddedOleObjects, true},
    {P::ResolutionX, &Pvx::ResolutionX, 300.0},
    {P::ResolutionY, &Pvx::ResolutionY, 600.0},
    {P::FontsEmbedded, &Pvx::FontsEmbedded, false},
    {P::EffectInfo, nullptr, {}},
    {P::ObjectInfo, nullptr, {}},
    {P::CurveInfo, nullptr, {}},
    {P::BitmapInfo, nullptr, {}},
    {P::TextInfo, nullptr, {}},
    {P::Styles, &Pvx::Styles, {}},
    {P::FillInfo, nullptr, {}},
    {P::OutlineInfo, nullptr, {}},
    {P::ColorInfo, nullptr, {}},
    {P::Template_Sided, &Pvx::Template::Sided, u"double"},
    {P::Template_Folds, &Pvx::Template::Folds, u"tri-fold"},
    {P::Template_Type, &Pvx::Template::Type, u"brochure"},
    {P::Template_Industry, &Pvx::Template::Industry, u"travel"},
};

// Picks the native type by the alternative held. Text is converted to the native string, the type
// GetValueMetadata<std::u16string> asks for.
WexoUtils::Any NativeValue(const Value& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) return WexoUtils::Any(*i);
    if (const auto* d = std::get_if<double>(&value)) return WexoUtils::Any(*d);
    if (const auto* b = std::get_if<bool>(&value)) return WexoUtils::Any(*b);
    if (const auto* s = std::get_if<std::u16string>(&value)) {
        return WexoUtils::Any(WexoPlatform::FromManaged(*s));
    }
    // Reached for monostate rows with a descriptor, FontsUsed and Styles: a real list is stored,
    // so the empty results come from the getters and not from an absent value.
    return WexoUtils::Any(std::vector<WString>{L"Serif", L"Sans"});
}

// Each GetValueMetadata<T>: the value when T is the row's type, else std::bad_cast.
template <class T>
void CheckTyped(const PvxContainer& container, const Row& row) {
    // PageWidth holds the double 210.5, so T = double has to return it and the other three types
    // have to throw. CoreVersion, an int32_t, throws for double too: numbers are not converted.
    if (const T* expected = std::get_if<T>(&row.value)) {
        EXPECT_EQ(container.GetValueMetadata<T>(row.prop), *expected);
    } else {
        EXPECT_THROW(container.GetValueMetadata<T>(row.prop), std::bad_cast);
    }
}

void CheckEveryRow(const PvxContainer& container) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(testing::Message() << "property " << static_cast<int>(row.prop));
        const auto* text = std::get_if<std::u16string>(&row.value);
        // A number is not rendered as text: CoreVersion holds 24 and gives the empty string here.
        EXPECT_EQ(container.GetStringMetadata(row.prop), text ? *text : u"");
        CheckTyped<int32_t>(container, row);
        CheckTyped<double>(container, row);
        CheckTyped<bool>(container, row);
        CheckTyped<std::u16string>(container, row);
    }
}

// GetValueMetadata<T> takes the four managed types and no other.
template <class T>
concept ReadsAs = requires(const PvxContainer& c) {
    // A type that the getter's own constraint turns down makes this concept false instead of
    // stopping the compilation, so refusals can be asserted below.
    c.template GetValueMetadata<T>(P::CoreVersion);
};
static_assert(ReadsAs<int32_t> && ReadsAs<double> && ReadsAs<bool> && ReadsAs<std::u16string>);
static_assert(!ReadsAs<float> && !ReadsAs<int64_t> && !ReadsAs<WString>);

class ManagedPvxContainerTest : public ::testing::Test {
protected:
    fs::path PathOf(const std::string& name) const { return dir_.path() / name; }

    // A zip container file with every row that names a descriptor, and a title.
    fs::path MakeZip(const std::string& name) const {
        const fs::path path = PathOf(name);
        ::PvxContainer native =
            ::PvxContainer::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite,
                                 L"application/x-pvx-test", {}, false, true);
        // EXPECT and not ASSERT, which returns without a value and so cannot stand in a function
        // that returns a path.
        EXPECT_TRUE(native);
        for (const Row& row : kRows) {
            if (row.def) native.SetMetadata(*row.def, NativeValue(row.value));
        }
        ::MultiLanguageString title;
        title.SetDefaultLangString(L"Drawing");
        native.SetMetadata(ZipContainerSchema::Metadata::Title, title);
        // Closed before the path goes out, as the tests open the file again or copy its bytes.
        EXPECT_TRUE(native.Close());
        return path;
    }

    // A compound file whose "PvxContainerStream" holds the bytes of a file.
    fs::path MakeStorage(const std::string& name, const fs::path& content) const {
        const std::string bytes = WexoTest::FileText(content);
        WexoTest::CompoundFileFixture::Spec spec;
        spec.streams.push_back({u"PvxContainerStream", {bytes.begin(), bytes.end()}});
        const auto file = WexoTest::CompoundFileFixture::Build(spec);
        // Made from iterators, so zero bytes in the binary content do not cut it short.
        return dir_.Write(name, std::string(file.bytes.begin(), file.bytes.end()));
    }

    WexoTest::TempDir dir_;
};

TEST_F(ManagedPvxContainerTest, EveryRowThroughEveryGetterAndType) {
    const fs::path zip = MakeZip("drawing.zip");
    for (const fs::path& path : {zip, MakeStorage("drawing.pvx", zip)}) {
        SCOPED_TRACE(path.filename().string());
        PvxContainer container(path.u16string(), ZipFileOpenMode::ReadOnly);
        CheckEveryRow(container);
        // The zip container's getters are there too.
        EXPECT_EQ(container.GetMultiLanguageStringMetadata(MetadataProperty::Title)
                      ->GetDefaultLangString(),
                  u"Drawing");
        // MakeZip never sets Format; the text is the type it passed to Open.
        EXPECT_EQ(container.GetStringMetadata(MetadataProperty::Format), u"application/x-pvx-test");
        // Numbers outside the table are read by no getter.
        EXPECT_EQ(container.GetStringMetadata(static_cast<P>(34)), u"");
        // The table ends at 33, so 34 is one past it, and -1 becomes a huge index in the lookup.
        // The string getter answers with empty text, the typed one throws.
        EXPECT_THROW(container.GetValueMetadata<int32_t>(static_cast<P>(-1)), std::bad_cast);
    }
}

TEST_F(ManagedPvxContainerTest, OpeningAndProbing) {
    const fs::path zip = MakeZip("drawing.zip");
    const fs::path storage = MakeStorage("drawing.pvx", zip);
    EXPECT_TRUE(PvxContainer::IsPvxContainer(zip.u16string()));
    EXPECT_TRUE(PvxContainer::IsPvxContainer(storage.u16string()));

    // A storage whose stream holds no container, a storage without the stream, a text file
    // and a missing file: refused, and left as they were.
    const fs::path text = dir_.Write("text.pvx", "no container");
    // The stream name is right here and the content wrong; in the next file the name is wrong.
    const fs::path junk = MakeStorage("junk.pvx", text);
    WexoTest::CompoundFileFixture::Spec other;
    other.streams.push_back({u"Other", {1, 2, 3}});
    const auto otherFile = WexoTest::CompoundFileFixture::Build(other);
    const fs::path noStream =
        dir_.Write("nostream.pvx", std::string(otherFile.bytes.begin(), otherFile.bytes.end()));
    for (const fs::path& path : {text, junk, noStream, PathOf("missing.pvx")}) {
        const std::string before = WexoTest::FileText(path);
        EXPECT_FALSE(PvxContainer::IsPvxContainer(path.u16string())) << path;
        for (ZipFileOpenMode mode : {ZipFileOpenMode::ReadOnly, ZipFileOpenMode::ReadWrite}) {
            // ReadWrite would create the missing file, which is no refusal and would leave it
            // behind for the checks below.
            if (mode == ZipFileOpenMode::ReadWrite && !fs::exists(path)) continue;
            EXPECT_THROW(PvxContainer(path.u16string(), mode), Platform::Clr::InvalidDataException)
                << path;
        }
        EXPECT_EQ(WexoTest::FileText(path), before) << path;
    }
    EXPECT_FALSE(fs::exists(PathOf("missing.pvx")));

    // ReadWrite creates a missing file as a container of the older layout.
    {
        PvxContainer created(PathOf("new.pvx").u16string(), ZipFileOpenMode::ReadWrite);
        EXPECT_TRUE(created.Close());
    }
    PvxContainer reopened(PathOf("new.pvx").u16string(), ZipFileOpenMode::ReadOnly);
    // The dot is escaped because the argument is a pattern, and exactly one entry has to match.
    EXPECT_TRUE(reopened.GetFileNames(u"META-INF/container\\.xml").size() == 1);
}

TEST_F(ManagedPvxContainerTest, ClosedGivesEmptyResultsAndThrowingTypedGetters) {
    PvxContainer container(MakeZip("c.zip").u16string(), ZipFileOpenMode::ReadOnly);
    // ASSERT, since the checks below mean nothing on a container that is still open.
    ASSERT_TRUE(container.Close());
    // Closing and disposing differ: IsZipContainer stays true after Close and turns false after
    // Dispose.
    EXPECT_TRUE(container.IsZipContainer());
    for (const Row& row : kRows) {
        EXPECT_EQ(container.GetStringMetadata(row.prop), u"");
        EXPECT_THROW(container.GetValueMetadata<int32_t>(row.prop), std::bad_cast);
        // With nothing to read, the typed getter throws even for text rows, where
        // GetStringMetadata gives the empty string.
        EXPECT_THROW(container.GetValueMetadata<std::u16string>(row.prop), std::bad_cast);
    }
    container.Dispose();
    EXPECT_FALSE(container.IsZipContainer());
}

}  // namespace
}  // namespace WexoInterop
