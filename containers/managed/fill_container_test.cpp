/*
 * Runs the managed fill container against real package files in a temporary directory. MakeFill
 * writes each package through the native class, with a description and a list of root images, and
 * closes it; the tests then open the file again through the managed class. They check the reported
 * type, which files are accepted or refused, and which image becomes the preview. The last test
 * prepares packages whose preview is listed but cannot be read.
 */
#include "containers/managed/fill_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "containers/fills/fill_info.h"
#include "containers/fills/fill_schema.h"
#include "containers/native/fill_container.h"
#include "platform/clr/exception.h"
#include "tests/temp_dir.h"

namespace WexoInterop {
namespace {

namespace fs = std::filesystem;

// A read of 0 bytes marks the end and stops the loop; each pass appends only the n bytes just
// read, not the whole buffer.
std::string ReadAll(Platform::Clr::Stream& stream) {
    std::string text;
    std::vector<uint8_t> buffer(4096);
    while (const int32_t n = stream.Read(buffer, 0, static_cast<int32_t>(buffer.size()))) {
        text.append(buffer.begin(), buffer.begin() + n);
    }
    return text;
}

struct Image {
    const wchar_t* path;
    const wchar_t* kind;
    int side;
    std::string data;  // empty: listed without a part
};

class ManagedFillContainerTest : public ::testing::Test {
protected:
    fs::path PathOf(const std::string& name) const { return dir_.path() / name; }

    // A fountain fill with the given root images, stored parts kept byte for byte.
    fs::path MakeFill(const std::string& name, const std::vector<Image>& images,
                      const std::function<void(::FillContainer&)>& more = nullptr) const {
        // Opening a path that does not exist yet in ReadWrite mode creates the package, so each
        // test needs a file name of its own.
        const fs::path path = PathOf(name);
        ::FillContainer native =
            ::FillContainer::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
        EXPECT_TRUE(native);
        EXPECT_TRUE(native.SetSubtypeInfo(FountainFillInfo()));
        for (const Image& image : images) {
            ZipContainerRootFileInfo info(image.kind, L"image/png", L"");
            info.imageWidth = info.imageHeight = image.side;
            // Lists the image in the package without writing a part for it, which gives a preview
            // that is found but cannot be opened.
            if (image.data.empty()) {
                native.GetEngine()->SetRootFile(image.path, &info);
                continue;
            }
            // The part's stream ends with each pass of the loop, so it is released before the next
            // part is opened and before the package is closed.
            WexoUtils::Stream part =
                native.GetEngine()->OpenPartForWriting(image.path, true, false, &info);
            EXPECT_TRUE(part && part.Write(image.data.data(), image.data.size()));
        }
        // Runs after the fountain description is set, so a callback can replace it, and before the
        // close, so its changes are in the file.
        if (more) more(native);
        EXPECT_TRUE(native.Close());
        return path;
    }

    WexoTest::TempDir dir_;
};

TEST_F(ManagedFillContainerTest, TypeFollowsTheDescription) {
    struct Case {
        // Replaces the fountain description that MakeFill sets first.
        std::function<void(::FillContainer&)> describe;
        FillType type;
    } cases[] = {
        {[](::FillContainer& c) { c.SetSubtypeInfo(BitmapPatternInfo()); }, FillType::bitmapTile},
        {[](::FillContainer& c) { c.SetSubtypeInfo(VectorPatternInfo()); }, FillType::vectorTile},
        {[](::FillContainer& c) { c.SetSubtypeInfo(FountainFillInfo()); }, FillType::fountain},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The counter moves on here, so the messages below print a number one above the one in the
        // file name.
        const fs::path path = MakeFill("t" + std::to_string(i++) + ".fill", {}, c.describe);
        FillContainer container(path.u16string(), ZipFileOpenMode::ReadOnly);
        EXPECT_EQ(container.Type(), c.type) << i;
        ASSERT_TRUE(container.Close());
        // Closed: as a package without a description.
        EXPECT_EQ(container.Type(), FillType::bitmapTile) << i;
    }

    // A new package has no description yet.
    FillContainer created(PathOf("new.fill").u16string(), ZipFileOpenMode::ReadWrite);
    // The file did not exist, so this is a valid package that simply has no description to take a
    // type from.
    EXPECT_TRUE(created.IsZipContainer());
    EXPECT_EQ(created.Type(), FillType::bitmapTile);
}

TEST_F(ManagedFillContainerTest, OpeningAndProbing) {
    const fs::path fill = MakeFill("a.fill", {});
    EXPECT_TRUE(FillContainer::IsFillContainer(fill.u16string()));
    EXPECT_TRUE(ZipContainer::IsZipContainer(fill.u16string()));

    // A zip container of another kind, a text file and a missing file.
    const fs::path other = PathOf("other.zip");
    {
        ZipContainer container(other.u16string(), ZipFileOpenMode::ReadWrite);
        ASSERT_TRUE(container.Close());
    }
    const fs::path text = dir_.Write("text.fill", "no package");
    // Each of these must be refused both by the probe and by the constructor, with the file's
    // content the same afterwards.
    for (const fs::path& path : {other, text, PathOf("missing.fill")}) {
        const std::string before = WexoTest::FileText(path);
        EXPECT_FALSE(FillContainer::IsFillContainer(path.u16string())) << path;
        EXPECT_THROW(FillContainer(path.u16string(), ZipFileOpenMode::ReadOnly),
                     Platform::Clr::InvalidDataException)
            << path;
        // The missing file is left out because opening it in ReadWrite mode would create a package
        // instead of throwing.
        if (fs::exists(path)) {
            EXPECT_THROW(FillContainer(path.u16string(), ZipFileOpenMode::ReadWrite),
                         Platform::Clr::InvalidDataException)
                << path;
        }
        EXPECT_EQ(WexoTest::FileText(path), before) << path;
    }
    // Neither the probe nor the read-only open may leave a new file behind.
    EXPECT_FALSE(fs::exists(PathOf("missing.fill")));
}

TEST_F(ManagedFillContainerTest, GetImageForTiledPreviewTakesAPreviewElseTheThumbnail) {
    using Kind = const wchar_t*;
    const Kind preview = FillContainerSchema::RootFileKind::preview;
    const Kind thumbnail = kRootFileKindThumbnail;
    // For size 90 the preview of 100 is 10 away and that of 400 is 310 away, so P100 wins; the
    // thumbnail of exactly 90 is not considered while a preview exists. For 500 the nearest is
    // 400. In the last case the listed preview has no part, and the result is null in spite of the
    // thumbnail.
    struct Case {
        const char* name;
        std::vector<Image> images;
        int side;
        const char* expected;  // null: no stream
    } cases[] = {
        {"the nearest preview",
         {{L"previews/p100.png", preview, 100, "P100"},
          {L"previews/p400.png", preview, 400, "P400"},
          {L"previews/t.png", thumbnail, 90, "T90"}},
         90,
         "P100"},
        {"the larger preview",
         {{L"previews/p100.png", preview, 100, "P100"},
          {L"previews/p400.png", preview, 400, "P400"}},
         500,
         "P400"},
        {"no preview: the thumbnail", {{L"previews/t.png", thumbnail, 50, "T50"}}, 64, "T50"},
        {"neither", {}, 64, nullptr},
        {"a preview without its part, beside a thumbnail",
         {{L"previews/gone.png", preview, 100, ""}, {L"previews/t.png", thumbnail, 50, "T50"}},
         64,
         nullptr},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = MakeFill("p" + std::to_string(i++) + ".fill", c.images);
        Platform::Clr::StreamRef stream;
        {
            // The inner scope destroys the container before the stream is read, so the stream
            // cannot depend on the open package.
            FillContainer container(path.u16string(), ZipFileOpenMode::ReadOnly);
            stream = container.GetImageForTiledPreview(c.side, c.side);
        }
        if (!c.expected) {
            EXPECT_EQ(stream, nullptr);
            continue;
        }
        // In memory from its start, and still readable once the package is gone.
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(stream->CanSeek());
        EXPECT_EQ(stream->Position(), 0);
        EXPECT_EQ(ReadAll(*stream), c.expected);
    }
}

TEST_F(ManagedFillContainerTest, GetImageForTiledPreviewGivesNullForAPartThatFailsToRead) {
    // A preview linked to a missing file.
    const fs::path linked = MakeFill("linked.fill", {}, [&](::FillContainer& native) {
        // The entry is listed with a kind and a size, so the search finds it; only opening or
        // reading the linked file can fail.
        ZipContainerRootFileInfo info(FillContainerSchema::RootFileKind::preview, L"image/png",
                                      L"");
        info.imageWidth = info.imageHeight = 100;
        native.GetEngine()->SetRootFile(L"previews/p.png", &info);
        native.GetEngine()->SetLink(L"previews/p.png", (PathOf("missing.png")).wstring().c_str());
    });
    FillContainer linkedContainer(linked.u16string(), ZipFileOpenMode::ReadOnly);
    EXPECT_EQ(linkedContainer.GetImageForTiledPreview(100, 100), nullptr);

    // A deflated preview damaged inside its compressed data: the read fails on the way.
    const fs::path damaged = MakeFill("damaged.fill", {}, [](::FillContainer& native) {
        ZipContainerRootFileInfo info(FillContainerSchema::RootFileKind::preview, L"image/png",
                                      L"");
        info.imageWidth = info.imageHeight = 100;
        // Long enough to have compressed data to damage, although equal bytes shrink a great deal.
        const std::string data(100'000, 'p');
        WexoUtils::Stream part =
            native.GetEngine()->OpenPartForWriting(L"previews/p.png", false, false, &info);
        EXPECT_TRUE(part && part.Write(data.data(), data.size()));
    });
    std::string bytes = WexoTest::FileText(damaged);
    // The first occurrence of the name is in the entry's local header, 30 bytes after its start;
    // the data follows the name and the extra field.
    const std::string name = "previews/p.png";
    // The local header comes before the entry's data and the central directory at the end of the
    // file, so the first match is the one needed.
    const size_t nameAt = bytes.find(name);
    ASSERT_NE(nameAt, std::string::npos);
    const size_t header = nameAt - 30;
    // Confirms the local header signature, as the offsets below make sense only from the start of
    // such a header.
    ASSERT_EQ(bytes.compare(header, 4, "PK\x03\x04"), 0);
    // The length of the extra field is a little-endian 16-bit number at offset 28 of the header.
    // The casts to uint8_t keep bytes from 0x80 up from turning negative where char is signed.
    const size_t extra =
        static_cast<uint8_t>(bytes[header + 28]) | static_cast<uint8_t>(bytes[header + 29]) << 8;
    const size_t dataAt = nameAt + name.size() + extra;
    // Inverts eight bytes, the fifth to the twelfth of the compressed data. The file keeps its
    // length, so the headers and the central directory still point to the right places and the
    // package opens.
    for (size_t k = 4; k < 12; ++k) bytes[dataAt + k] = static_cast<char>(~bytes[dataAt + k]);
    // Writes over the same file, so the path from MakeFill now leads to the damaged package.
    dir_.Write("damaged.fill", bytes);
    FillContainer damagedContainer(damaged.u16string(), ZipFileOpenMode::ReadOnly);
    EXPECT_EQ(damagedContainer.GetImageForTiledPreview(100, 100), nullptr);
    // The part itself still opens: the failure is in the copy.
    EXPECT_NE(damagedContainer.OpenFileStream(u"previews/p.png"), nullptr);
}

}  // namespace
}  // namespace WexoInterop
