/*
 * Checks how a container names, encodes, stores, finds and loads the images it keeps of itself,
 * using real zip files in a temporary folder. Most tests take a fresh engine from the fixture,
 * hand it a GDI+ picture in a holder and look for its traces: the zip entry, the root file record
 * and the image loaded back. The choice by size is tested on records alone, with no image behind
 * them. For the exact bytes of a BMP a hook takes the encoder's place, so the input of the storing
 * step is known. Reopening reaches only the container created last, and sees what was committed to
 * it.
 */
#include "containers/package/container_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "containers/package/zip_container_impl.h"
#include "foundation/io/url.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;
using WString = WexoPlatform::WexoStringT<wchar_t>;
using Engine = WexoUtils::comlike_ptr<ZipContainerImpl>;
using ImageHolder = ZipContainerImpl::ImageHolder;
using RootFileInfo = ZipContainerRootFileInfo;
using namespace Gdiplus;

namespace {

// Create moves the counter on and overwrites path_, giving c1.zip, c2.zip and so on, so a loop
// over cases never meets entries left by the case before. Reopen uses the same path_. The engines
// are locals of the test bodies and are therefore gone before dir_ is destroyed with the fixture.
class ContainerImagesTest : public ::testing::Test {
protected:
    // A new container in the given layout, open for writing, in a file of its own.
    Engine Create(bool newLayout) {
        path_ = dir_.path() / ("c" + std::to_string(++count_) + ".zip");
        ZipFile file = ZipFile::Open(path_.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
        // EXPECT and not ASSERT, here and in Reopen: a fatal assertion returns without a value,
        // which a function returning an engine cannot do. A failure is recorded and the code runs
        // on.
        EXPECT_TRUE(file);
        Engine engine = WexoUtils::comlike_take(
            new ZipContainerImpl(file, WexoUtils::Url::FromPath(path_.wstring().c_str()), {}));
        EXPECT_TRUE(engine->CreateContainer(L"application/x-test", newLayout, false));
        return engine;
    }

    // Opens the file read-only, so it serves both to check what a commit left on disk and as a
    // container that refuses new entries. Callers commit and drop the first engine before calling
    // it.
    Engine Reopen() {
        ZipFile file = ZipFile::Open(path_.wstring().c_str(), ZipFile::OpenMode::ReadOnly);
        EXPECT_TRUE(file);
        Engine engine = WexoUtils::comlike_take(
            new ZipContainerImpl(file, WexoUtils::Url::FromPath(path_.wstring().c_str()), {}));
        EXPECT_TRUE(engine->OpenContainer(true, false));
        return engine;
    }

    WexoTest::TempDir dir_;
    // The file made last, set by Create and read by Reopen. A second Create in one test puts the
    // earlier file out of Reopen's reach.
    fs::path path_;
    int count_ = 0;
};

// The holder takes the image over, so callers pass a new image or one released from its unique_ptr
// and must not delete it themselves. A borrowed image needs the second constructor argument
// instead.
ImageHolder Owned(Image* image) { return std::make_unique<ZipContainerImpl::HeldImage>(image); }

// A picture with a colour per quarter, so a wrong row order or channel order shows.
std::unique_ptr<Bitmap> Quarters(INT width, INT height, PixelFormat format) {
    auto bitmap = std::make_unique<Bitmap>(width, height, format);
    // The third colour, bottom left, has alpha 0x80. A format that keeps alpha must give it back,
    // while the other three quarters are opaque.
    const ARGB colours[4] = {0xFFC03020, 0xFF20C030, 0x803020C0, 0xFFE0E0E0};
    // Integer division picks the quarter. At 64 by 48, the pixel (40, 30) gives 30 * 2 / 48 = 1
    // for the row and 40 * 2 / 64 = 1 for the column, so index 1 * 2 + 1 = 3. Both quotients stay
    // 0 or 1 because x and y stay below the sides.
    for (INT y = 0; y < height; ++y)
        for (INT x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, colours[(y * 2 / height) * 2 + x * 2 / width]);
    return bitmap;
}

// The result points into the caller's vector, so that vector must be kept in a variable for as
// long as the entry is used. Null means that no entry has exactly this name.
const ZipFile::EntryInfo* FindEntry(const std::vector<ZipFile::EntryInfo>& infos,
                                    const wchar_t* name) {
    for (const auto& info : infos)
        if (info.name == name) return &info;
    return nullptr;
}

// Reads the part through the engine, so it also works before a commit. No stream gives an empty
// vector.
std::vector<unsigned char> ReadPart(ZipContainerImpl& engine, const wchar_t* name) {
    std::vector<unsigned char> bytes;
    WexoUtils::Stream stream = engine.ResolvePartLink(name, false);
    if (!stream) return bytes;
    unsigned char buffer[4096];
    // A short read still counts as success, so only a count of 0 or a failure ends the loop. A
    // failure midway gives fewer bytes and no other sign, which is why the caller compares sizes
    // before contents.
    for (ULONG read = 0;
         SUCCEEDED(static_cast<IStream*>(stream)->Read(buffer, sizeof buffer, &read)) && read;) {
        bytes.insert(bytes.end(), buffer, buffer + read);
    }
    return bytes;
}

// Only root file records are set here and no parts are written, so the search must judge by the
// recorded sizes. The score is a scaling factor in either direction: for a box of 200, sides of
// 100 and 400 are both off by 2 and tie. For a box of 100, a side of 90 is off by about 1.11 and
// beats 1000, which is off by 10. An image of 50 by 200 has to shrink to 25 by 100 to fit, hence
// its score of 2.
TEST_F(ContainerImagesTest, FindBestMatchImageScoresHowFarEachImageIsScaled) {
    struct Root {
        const wchar_t* path;
        const wchar_t* kind;
        int index, width, height;
    };
    // A side of 0 sets no limit. With 100 by 0 the widths 50, 100 and 200 score 2, 1 and 2, and
    // the heights 900 and 1 do not count.
    struct Case {
        const char* name;
        std::vector<Root> roots;
        const wchar_t* kind;
        int width, height, index;
        const wchar_t* expected;  // empty: none
    } cases[] = {
        {"equal scores: the first path wins",
         {{L"p/a.png", L"thumbnail", -1, 100, 100}, {L"p/b.png", L"thumbnail", -1, 400, 400}},
         L"thumbnail",
         200,
         200,
         -1,
         L"p/a.png"},
        {"equal scores: the first path wins, whichever is larger",
         {{L"p/a.png", L"thumbnail", -1, 400, 400}, {L"p/b.png", L"thumbnail", -1, 100, 100}},
         L"thumbnail",
         200,
         200,
         -1,
         L"p/a.png"},
        {"0 by 0 takes the largest side",
         {{L"p/a", L"t", -1, 100, 100}, {L"p/b", L"t", -1, 300, 50}, {L"p/c", L"t", -1, 40, 400}},
         L"t",
         0,
         0,
         -1,
         L"p/c"},
        {"100 by 0 judges the width only",
         {{L"p/a", L"t", -1, 50, 50}, {L"p/b", L"t", -1, 100, 900}, {L"p/c", L"t", -1, 200, 1}},
         L"t",
         100,
         0,
         -1,
         L"p/b"},
        {"50 by 200 has score 2 against 100 by 100",
         {{L"p/a", L"t", -1, 50, 200}, {L"p/b", L"t", -1, 100, 100}},
         L"t",
         100,
         100,
         -1,
         L"p/b"},
        {"a smaller image a little off beats a larger one far off",
         {{L"p/a", L"t", -1, 1000, 1000}, {L"p/b", L"t", -1, 90, 90}},
         L"t",
         100,
         100,
         -1,
         L"p/b"},
        {"images without a size are never chosen",
         {{L"p/a", L"t", -1, 0, 100}, {L"p/b", L"t", -1, -1, -1}},
         L"t",
         100,
         100,
         -1,
         L""},
        {"kind ignoring case, then index",
         {{L"p/a", L"preview", 1, 100, 100},
          {L"p/b", L"Preview", 2, 10, 10},
          {L"p/c", L"thumbnail", 2, 100, 100}},
         L"PREVIEW",
         100,
         100,
         2,
         L"p/b"},
        {"a null kind takes any kind",
         {{L"p/a", L"preview", 1, 10, 10}, {L"p/b", L"thumbnail", -1, 100, 100}},
         nullptr,
         100,
         100,
         -1,
         L"p/b"},
        {"no root files", {}, L"t", 100, 100, -1, L""},
    };
    for (const Case& c : cases) {
        // A new engine for each case, since root files set for one case would otherwise compete in
        // the next.
        Engine engine = Create(false);
        for (const Root& root : c.roots) {
            RootFileInfo info(root.kind, L"image/png", L"");
            info.index = root.index;
            info.imageWidth = root.width;
            info.imageHeight = root.height;
            engine->SetRootFile(root.path, &info);
        }
        const auto [path, info] = engine->FindBestMatchImage(c.kind, c.width, c.height, c.index);
        EXPECT_EQ(WString(c.expected), path) << c.name;
        // The empty path is the sign of no match. The record beside it must then hold the unset
        // values, not those of the last image looked at.
        if (path.IsEmpty()) {
            EXPECT_EQ(-1, info.index) << c.name;
            EXPECT_EQ(-1, info.imageWidth) << c.name;
            EXPECT_EQ(-1, info.imageHeight) << c.name;
        }
        // The older layout's lookup by name is the same search.
        EXPECT_EQ(path, engine->GetImageInfo(c.kind, c.width, c.height, c.index).first) << c.name;
    }
}

// In the current layout the name is put together from the image folder, the kind, the index and
// the BMP extension. The record set here under another path would win a search, so getting the
// fixed name proves that none was made.
TEST_F(ContainerImagesTest, CurrentLayoutNamesItsImagesWithoutLooking) {
    Engine engine = Create(true);
    RootFileInfo stored(L"thumbnail", L"image/png", L"");
    stored.imageWidth = stored.imageHeight = 10;
    engine->SetRootFile(L"elsewhere/thumb.png", &stored);  // not consulted

    const auto [path, info] = engine->GetThumbnailInfo();
    EXPECT_EQ(WString(L"metadata/thumbnails/thumbnail.bmp"), path);
    EXPECT_EQ(WString(L"thumbnail"), info.fileKind);
    EXPECT_EQ(WString(L"image/bmp"), info.mediaType);
    EXPECT_TRUE(info.caption.GetDefaultLangString().IsEmpty());
    EXPECT_EQ(-1, info.index);
    EXPECT_EQ(-1, info.imageWidth);
    EXPECT_EQ(-1, info.imageHeight);
    // Having a name does not mean that the part exists, so callers have to be ready for a null
    // image.
    EXPECT_FALSE(engine->PartExists(path.GetString()));
    EXPECT_EQ(nullptr, engine->LoadThumbnail());  // named, but not there

    // The index goes straight after the kind, and the size asked for leaves no trace in the name.
    const auto preview = engine->GetImageInfo(L"preview", 500, 500, 3);
    EXPECT_EQ(WString(L"metadata/thumbnails/preview3.bmp"), preview.first);
    EXPECT_EQ(3, preview.second.index);
}

// Follows one picture per case through encoding, zip entry, root file record and loading, all
// without a commit. The cases also fix which wish loses: CMYK stays TIFF and the current layout
// stays BMP although PNG is asked for.
TEST_F(ContainerImagesTest, StoreImageNamesAndEncodesByLayoutAndPixelFormat) {
    struct Case {
        const char* name;
        bool newLayout;
        PixelFormat format;
        bool preferPng;
        const wchar_t* kind;
        // An index of -1 is left out of the name, but 0 is a real index and is written, as in
        // preview0.bmp.
        int index;
        const wchar_t* part;
        const wchar_t* mimeType;
        // The pixel format after decoding, which can differ from the one stored: a 32-bit RGB
        // picture comes back from JPEG with 24 bits.
        PixelFormat loaded;
        bool deflated;
        int tolerance;  // per channel; 0: exact
    } cases[] = {
        {"CMYK as TIFF", false, PixelFormat32bppCMYK, false, L"thumbnail", -1,
         L"previews/thumbnail.tif", L"image/tiff", PixelFormat32bppCMYK, false, 0},
        {"CMYK stays TIFF when PNG is asked for", false, PixelFormat32bppCMYK, true, L"thumbnail",
         -1, L"previews/thumbnail.tif", L"image/tiff", PixelFormat32bppCMYK, false, 0},
        {"alpha as PNG", false, PixelFormat32bppARGB, false, L"thumbnail", -1,
         L"previews/thumbnail.png", L"image/png", PixelFormat32bppARGB, false, 0},
        {"RGB as JPEG", false, PixelFormat24bppRGB, false, L"thumbnail", -1,
         L"previews/thumbnail.jpg", L"image/jpeg", PixelFormat24bppRGB, false, 8},
        {"32-bit RGB as JPEG", false, PixelFormat32bppRGB, false, L"thumbnail", -1,
         L"previews/thumbnail.jpg", L"image/jpeg", PixelFormat24bppRGB, false, 8},
        {"RGB as PNG when asked for", false, PixelFormat24bppRGB, true, L"thumbnail", -1,
         L"previews/thumbnail.png", L"image/png", PixelFormat24bppRGB, false, 0},
        {"kind and index", false, PixelFormat24bppRGB, false, L"preview", 3,
         L"previews/preview3.jpg", L"image/jpeg", PixelFormat24bppRGB, false, 8},
        {"current layout: BMP, deflated", true, PixelFormat24bppRGB, true, L"thumbnail", -1,
         L"metadata/thumbnails/thumbnail.bmp", L"image/bmp", PixelFormat24bppRGB, true, 0},
        {"current layout: CMYK as RGB BMP", true, PixelFormat32bppCMYK, false, L"preview", 0,
         L"metadata/thumbnails/preview0.bmp", L"image/bmp", PixelFormat24bppRGB, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine = Create(c.newLayout);
        // Borrowed: the holder must leave the image to its owner.
        std::unique_ptr<Bitmap> picture = Quarters(64, 48, c.format);
        ImageHolder holder = std::make_unique<ZipContainerImpl::HeldImage>(picture.get(), true);
        MultiLanguageString caption;
        caption.SetDefaultLangString(L"Caption");
        ASSERT_TRUE(engine->StoreImage(holder, c.kind, &caption, c.index, c.preferPng));
        // Dropped before the picture is used again. If the holder had deleted the borrowed image,
        // the GetPixel calls below and the unique_ptr would both touch a dead object.
        holder.reset();

        const auto infos = engine->GetZipFile().GetEntryInfos(L"");
        const ZipFile::EntryInfo* entry = FindEntry(infos, c.part);
        ASSERT_NE(nullptr, entry);
        // TIFF, PNG and JPEG parts go into the zip as they are, so both sizes agree. Only the BMP
        // parts must shrink.
        if (c.deflated)
            EXPECT_LT(entry->compressedSize, entry->uncompressedSize);
        else
            EXPECT_EQ(entry->compressedSize, entry->uncompressedSize);

        // The record must be there in the current layout too, although that layout names no part
        // to write root files to.
        const auto roots = engine->GetRootFilesOfKind(c.kind, c.index);
        ASSERT_EQ(1u, roots.size());
        EXPECT_EQ(WString(c.part), roots[0].first);
        EXPECT_EQ(WString(c.mimeType), roots[0].second.mediaType);
        EXPECT_EQ(WString(L"Caption"), roots[0].second.caption.GetDefaultLangString());
        EXPECT_EQ(64, roots[0].second.imageWidth);
        EXPECT_EQ(48, roots[0].second.imageHeight);

        ImageHolder loaded = engine->LoadImage(c.kind, 64, 48, c.index);
        ASSERT_NE(nullptr, loaded);
        auto* bitmap = dynamic_cast<Bitmap*>(loaded->image);
        ASSERT_NE(nullptr, bitmap);
        ASSERT_EQ(Ok, bitmap->GetLastStatus());
        EXPECT_EQ(c.loaded, bitmap->GetPixelFormat());
        ASSERT_EQ(64u, bitmap->GetWidth());
        ASSERT_EQ(48u, bitmap->GetHeight());
        // Four points, one well inside each quarter: x = 5 and 60 lie on either side of 32, y = 5
        // and 40 on either side of 24. Keeping away from the borders avoids the pixels where JPEG
        // blends neighbouring colours.
        for (INT y : {5, 40})
            for (INT x : {5, 60}) {
                ARGB want = 0, got = 0;
                // The expected colour is read back from the picture and not taken from the table,
                // so whatever its own pixel format did to the colour is already included.
                picture->GetPixel(x, y, &want);
                bitmap->GetPixel(x, y, &got);
                // Walks the ARGB value from the low byte up: blue, green, red, then alpha at shift
                // 24.
                for (int shift = 0; shift < 32; shift += 8) {
                    const int w = static_cast<int>(want >> shift & 0xFF),
                              g = static_cast<int>(got >> shift & 0xFF);
                    // Formats without alpha keep the colour and drop the alpha.
                    if (shift == 24 && (c.loaded & PixelFormatAlpha) == 0) continue;
                    // A tolerance of 0 demands equality. With 8, a red of 192 may come back from
                    // JPEG as anything from 184 to 200.
                    EXPECT_NEAR(w, g, c.tolerance) << x << "," << y << " shift " << shift;
                }
            }
    }
}

TEST_F(ContainerImagesTest, StoredImagesSurviveCommitAndReopen) {
    {
        Engine engine = Create(false);
        // A stored image replaces a link of its name.
        engine->SetLink(L"previews/thumbnail.png", L"self:///elsewhere.png");
        ASSERT_TRUE(
            engine->StoreThumbnail(Owned(Quarters(32, 16, PixelFormat32bppARGB).release()), false));
        EXPECT_FALSE(engine->GetLinkMap().Contains(L"previews/thumbnail.png"));
        // Asking for PNG matters here: a 24-bit picture would otherwise become preview1.jpg, and
        // the name looked up after reopening would not exist.
        ASSERT_TRUE(engine->StoreImage(Owned(Quarters(8, 8, PixelFormat24bppRGB).release()),
                                       L"preview", nullptr, 1, true));
        ASSERT_TRUE(engine->CommitContainer());
    }
    Engine engine = Reopen();
    // The older layout finds the name by searching the root files, so this holds only if the
    // commit wrote the records and opening read them back.
    EXPECT_EQ(WString(L"previews/thumbnail.png"), engine->GetThumbnailInfo().first);
    ImageHolder thumbnail = engine->LoadThumbnail();
    ASSERT_NE(nullptr, thumbnail);
    EXPECT_EQ(32u, thumbnail->image->GetWidth());
    const auto preview = engine->FindBestMatchImage(L"preview", 0, 0, -1);
    EXPECT_EQ(WString(L"previews/preview1.png"), preview.first);
    EXPECT_EQ(8, preview.second.imageWidth);
}

// Without a kind the name is just folder, index and extension. No record is made, so a search by
// kind cannot find the image and only its path leads to it.
TEST_F(ContainerImagesTest, ANullKindWritesThePartButNoRootFile) {
    Engine engine = Create(false);
    ASSERT_TRUE(engine->StoreImage(Owned(new Bitmap(4, 4, PixelFormat24bppRGB)), nullptr, nullptr,
                                   2, false));
    EXPECT_TRUE(engine->GetZipFile().Exists(L"previews/2.jpg"));
    EXPECT_TRUE(engine->GetRootFiles().empty());
}

TEST_F(ContainerImagesTest, LoadingGivesNullForNoPartAndAFailedImageForBadBytes) {
    Engine engine = Create(false);
    WexoUtils::Stream part = engine->OpenPartForWriting(L"previews/bad.png", true, false, nullptr);
    ASSERT_TRUE(part.Write("\x89PNG\r\n\x1a\n not really", 19));
    // Releases the stream so that writing is over before the part is read back.
    part = WexoUtils::Stream();

    ImageHolder bad = engine->LoadBitmap(L"previews/bad.png");
    // The two failures stay apart: null means that there is no part, while a part that cannot be
    // decoded gives a holder whose image reports the error. Callers must check both.
    ASSERT_NE(nullptr, bad);
    EXPECT_NE(Ok, bad->image->GetLastStatus());
    EXPECT_EQ(0u, bad->image->GetWidth());
    EXPECT_EQ(nullptr, engine->LoadBitmap(L"previews/missing.png"));
    EXPECT_EQ(nullptr, engine->LoadImage(L"preview", 10, 10, -1));  // no such root image
    EXPECT_EQ(nullptr, engine->LoadThumbnail());
}

TEST_F(ContainerImagesTest, AnImageThatCannotBeEncodedWritesNothing) {
    Engine engine = Create(false);
    // A const holder can be neither copied nor moved, so AddImage works on the caller's image and
    // leaves the ownership where it is.
    const ImageHolder picture = Owned(new Bitmap(4, 4, PixelFormat24bppRGB));
    const ImageHolder failed = Owned(new Bitmap(0, 0));  // a failed image has no size
    EXPECT_FALSE(
        engine->AddImage(L"previews/x.img", picture, L"image/x-none", L"thumbnail", nullptr, -1));
    EXPECT_FALSE(
        engine->AddImage(L"previews/x.img", nullptr, L"image/png", L"thumbnail", nullptr, -1));
    // Asking for PNG fixes the name that would have been written, which is the thumbnail.png
    // looked for below.
    EXPECT_FALSE(engine->StoreThumbnail(failed, true));
    EXPECT_FALSE(engine->GetZipFile().Exists(L"previews/x.img"));
    EXPECT_FALSE(engine->GetZipFile().Exists(L"previews/thumbnail.png"));
    EXPECT_TRUE(engine->GetRootFiles().empty());
}

TEST_F(ContainerImagesTest, AnImageWithoutAnEntryRegistersNothingAndKeepsTheLink) {
    {
        Engine engine = Create(false);
        // The name is the one the store below will choose, a JPEG for a 24-bit picture, so the
        // link really stands in its way.
        engine->SetLink(L"previews/thumbnail.jpg", L"self:///elsewhere.jpg");
        ASSERT_TRUE(engine->CommitContainer());
    }
    // A read-only container encodes the image but cannot create the entry.
    Engine engine = Reopen();
    EXPECT_FALSE(engine->StoreThumbnail(Owned(new Bitmap(4, 4, PixelFormat24bppRGB)), false));
    // The link may be removed only once the entry exists. Done earlier, a failed store would lose
    // the link and put nothing in its place.
    EXPECT_TRUE(engine->GetLinkMap().Contains(L"previews/thumbnail.jpg"));
    EXPECT_TRUE(engine->GetRootFiles().empty());
    EXPECT_FALSE(engine->GetZipFile().Exists(L"previews/thumbnail.jpg"));
}

// Hands out fixed bytes as the encoding of any image.
class FixedEncoder final : public IEncoderHook {
public:
    // Members are initialised in the order of their declaration, so bytes_ is filled before the
    // hook is set and an encoding can be asked for.
    explicit FixedEncoder(std::vector<BYTE> bytes)
        : bytes_(std::move(bytes)), previous_(SetEncoderHook(this)) {}
    // Puts back the hook found at construction. Nested encoders must therefore be destroyed in
    // reverse order, as locals are.
    ~FixedEncoder() override { SetEncoderHook(previous_); }
    Status Encode(const Image&, const CLSID&, const EncoderParameters*,
                  std::vector<BYTE>& out) override {
        out = bytes_;
        return Ok;
    }

private:
    std::vector<BYTE> bytes_;
    IEncoderHook* previous_;
};

// Writes the low byte first: 768 is 0x300 and becomes 00 03 00 00. The range from `at` to `at +
// size` must lie inside the vector, and `size` must be at most 4.
void PutLe(std::vector<BYTE>& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// A zero-filled 24-bit BMP of 16 by `height` pixels with the given image size and compression.
std::vector<BYTE> Bmp(int32_t height, uint32_t imageSize, uint32_t compression) {
    // Headers of 14 and 40 bytes, then 16 rows of 48 bytes. A row of 16 pixels with 3 bytes each
    // is already a multiple of 4 and needs no padding. The pixel area is fixed at 16 rows, so
    // `height` only fits as 16 or -16.
    std::vector<BYTE> bytes(54 + 16 * 48, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
    PutLe(bytes, 10, 54, 4);
    PutLe(bytes, 14, 40, 4);
    PutLe(bytes, 18, 16, 4);
    // The cast keeps the two's complement bits, so -16 is written as 0xFFFFFFF0, the sign of a BMP
    // with its top row first.
    PutLe(bytes, 22, static_cast<uint32_t>(height), 4);
    PutLe(bytes, 26, 1, 2);
    PutLe(bytes, 28, 24, 2);
    PutLe(bytes, 30, compression, 4);
    PutLe(bytes, 34, imageSize, 4);
    return bytes;
}

TEST_F(ContainerImagesTest, BmpPartsAreDeflatedWithTheImageSizeFilledIn) {
    // Keeps the headers and four bytes of pixels, so the length alone makes this case differ from
    // the first one.
    std::vector<BYTE> short58 = Bmp(16, 0, 0);
    short58.resize(58);
    std::vector<BYTE> notBmp = Bmp(16, 0, 0);
    notBmp[0] = 'X';
    struct Case {
        const char* name;
        std::vector<BYTE> encoded;
        const wchar_t* mimeType;
        bool deflated;
        uint32_t imageSize;  // expected at offset 34; unchanged parts are checked whole
    } cases[] = {
        {"size 0, no compression: filled in", Bmp(16, 0, 0), L"image/bmp", true, 768},
        {"top-down: filled in positive", Bmp(-16, 0, 0), L"image/bmp", true, 768},
        {"size given: kept", Bmp(16, 5, 0), L"image/bmp", true, 5},
        {"bit fields: kept", Bmp(16, 0, 3), L"image/bmp", true, 0},
        {"58 bytes: stored unchanged", short58, L"image/bmp", false, 0},
        {"no BM: stored unchanged", notBmp, L"image/bmp", false, 0},
        {"other spelling: stored unchanged", Bmp(16, 0, 0), L"IMAGE/BMP", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine = Create(false);
        // Lives for one case only. It is declared after the engine and so destroyed first, which
        // restores the hook before the next case sets its own.
        FixedEncoder encoder(c.encoded);
        // The 1 by 1 image is never really encoded. The path ends in .bmp in every case, so the
        // MIME type and the bytes alone decide what happens.
        ASSERT_TRUE(engine->AddImage(L"previews/p.bmp", Owned(new Bitmap(1, 1)), c.mimeType,
                                     L"preview", nullptr, -1));
        const std::vector<unsigned char> stored = ReadPart(*engine, L"previews/p.bmp");
        const auto infos = engine->GetZipFile().GetEntryInfos(L"");
        const ZipFile::EntryInfo* entry = FindEntry(infos, L"previews/p.bmp");
        ASSERT_NE(nullptr, entry);
        ASSERT_EQ(c.encoded.size(), stored.size());
        if (c.deflated) {
            EXPECT_LT(entry->compressedSize, entry->uncompressedSize);
            // Only the four bytes at offset 34 may differ from the encoder's output. A missing
            // size becomes 48 * 16 = 768, also for a height of -16, where a product with the sign
            // kept would be wrong.
            std::vector<BYTE> expected = c.encoded;
            PutLe(expected, 34, c.imageSize, 4);
            EXPECT_EQ(expected, stored);
        } else {
            EXPECT_EQ(entry->compressedSize, entry->uncompressedSize);
            EXPECT_EQ(c.encoded, stored);
        }
    }
}

}  // namespace
