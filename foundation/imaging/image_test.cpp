/*
 * Checks the image classes by sending generated patterns through the encoders and decoders and
 * comparing pixels through GetPixel, which puts every format, CMYK included, on a common ARGB
 * footing. Where a round trip through the same code could hide a shared mistake, libjpeg builds
 * the input or libtiff reads the output instead. The remaining tests feed cut or lying files,
 * convert areas between formats, and use a small in-memory stream that can refuse writes or claim
 * a false size.
 */
#include "foundation/imaging/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <tiffio.h>

#include "foundation/imaging/codecs.h"
#include "tests/temp_dir.h"

namespace Gdiplus {
namespace {

// A gradient with a few sharp edges, in the given format (alpha varies across rows).
std::unique_ptr<Bitmap> Pattern(INT width, INT height, PixelFormat format) {
    auto bitmap = std::make_unique<Bitmap>(width, height, format);
    for (INT y = 0; y < height; ++y)
        for (INT x = 0; x < width; ++x) {
            // Falls from 255 in the top row but never reaches 0, as y stays below height: with 21
            // rows the last one gets 255 - 20 * 255 / 21 = 13.
            ARGB alpha =
                format == PixelFormat32bppARGB ? static_cast<ARGB>(255 - y * 255 / height) : 0xFF;
            const ARGB edge = (x / 8 + y / 8) % 2 ? 0x40 : 0;  // sharp edges in brightness
            // The gradients stop at 190 and the edge adds 64, so a channel reaches at most 254 and
            // cannot carry into the next one.
            ARGB color = (alpha << 24) | ((static_cast<ARGB>(x * 191 / width) + edge) << 16) |
                         ((static_cast<ARGB>(y * 191 / height) + edge) << 8) | (0x80 + edge);
            bitmap->SetPixel(x, y, color);
        }
    return bitmap;
}

// The mean absolute difference per channel, alpha included.
double MeanChannelDifference(const Bitmap& a, const Bitmap& b) {
    // Walks the coordinates of a in both images, so b must be at least as large, and a must not be
    // empty because the sum is divided by its area.
    double sum = 0;
    for (INT y = 0; y < static_cast<INT>(a.GetHeight()); ++y)
        for (INT x = 0; x < static_cast<INT>(a.GetWidth()); ++x) {
            ARGB p = 0, q = 0;
            a.GetPixel(x, y, &p);
            b.GetPixel(x, y, &q);
            for (int shift = 0; shift < 32; shift += 8)
                sum += std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                static_cast<int>((q >> shift) & 0xFF));
        }
    return sum / (4.0 * a.GetWidth() * a.GetHeight());
}

// One encoder and pixel format to try. The encoder is held by address, so the extern constant
// behind it is read only when the test runs.
struct RoundTrip {
    const char* name;
    const CLSID* encoder;
    PixelFormat format;
    // Differs from format where the file type cannot hold the pixels as they are, as with CMYK
    // saved to PNG.
    PixelFormat decodedFormat;
    double tolerance;  // 0: lossless
};

// Test listings show the case's name, not its bytes (which hold pointers that change per build).
void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.name; }

class ImageRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ImageRoundTrip, DecodesWhatItEncodes) {
    const RoundTrip& c = GetParam();
    // At 24 bits a row has 37 * 3 = 111 bytes and is padded to 112, so code that ignores the
    // stride shifts every row after the first.
    auto original = Pattern(37, 21, c.format);  // odd width: rows need padding
    std::vector<BYTE> bytes;
    ASSERT_EQ(original->Save(bytes, c.encoder, nullptr), Ok);
    ASSERT_FALSE(bytes.empty());
    Bitmap decoded(bytes.data(), bytes.size());
    ASSERT_EQ(decoded.GetLastStatus(), Ok);
    EXPECT_EQ(decoded.GetWidth(), 37u);
    EXPECT_EQ(decoded.GetHeight(), 21u);
    EXPECT_EQ(decoded.GetPixelFormat(), c.decodedFormat);
    // A lossless format must match in each channel of each pixel; even a single step of difference
    // makes the mean nonzero.
    if (c.tolerance == 0)
        EXPECT_EQ(MeanChannelDifference(*original, decoded), 0);
    else
        EXPECT_LE(MeanChannelDifference(*original, decoded), c.tolerance);
}

// The last argument names each test after its case. Google Test needs these names to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageRoundTrip,
    testing::Values(
        RoundTrip{"PngRgb", &PngEncoderClsid, PixelFormat24bppRGB, PixelFormat24bppRGB, 0},
        RoundTrip{"PngArgb", &PngEncoderClsid, PixelFormat32bppARGB, PixelFormat32bppARGB, 0},
        RoundTrip{"Jpeg", &JpegEncoderClsid, PixelFormat24bppRGB, PixelFormat24bppRGB, 6},
        RoundTrip{"Bmp", &BmpEncoderClsid, PixelFormat24bppRGB, PixelFormat24bppRGB, 0},
        RoundTrip{"BmpRgb32", &BmpEncoderClsid, PixelFormat32bppRGB, PixelFormat32bppRGB, 0},
        RoundTrip{"TiffRgb", &TiffEncoderClsid, PixelFormat24bppRGB, PixelFormat24bppRGB, 0},
        RoundTrip{"TiffArgb", &TiffEncoderClsid, PixelFormat32bppARGB, PixelFormat32bppARGB, 0},
        RoundTrip{"TiffCmyk", &TiffEncoderClsid, PixelFormat32bppCMYK, PixelFormat32bppCMYK, 0},
        // Formats without CMYK store the converted colours.
        RoundTrip{"PngCmyk", &PngEncoderClsid, PixelFormat32bppCMYK, PixelFormat24bppRGB, 0},
        RoundTrip{"BmpCmyk", &BmpEncoderClsid, PixelFormat32bppCMYK, PixelFormat24bppRGB, 0},
        RoundTrip{"Gif", &GifEncoderClsid, PixelFormat24bppRGB, PixelFormat24bppRGB, 8}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

TEST(ImageJpeg, QualityChangesTheOutputAndStaysClose) {
    auto original = Pattern(64, 64, PixelFormat24bppRGB);
    // The parameter holds only the address of quality, which lives as long as the call to Save
    // inside this lambda.
    auto encode = [&](LONG quality) {
        EncoderParameters params{1, {{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality}}};
        std::vector<BYTE> bytes;
        EXPECT_EQ(original->Save(bytes, &JpegEncoderClsid, &params), Ok);
        return bytes;
    };
    std::vector<BYTE> high = encode(95), low = encode(10);
    // Lower quality quantizes more coarsely, so equal sizes would suggest that the parameter never
    // reached the encoder.
    EXPECT_GT(high.size(), low.size());
    Bitmap decoded(high.data(), high.size());
    EXPECT_LE(MeanChannelDifference(*original, decoded), 3);
}

TEST(ImageJpeg, RefusesFormatsOtherThan24Bit) {
    auto original = Pattern(8, 8, PixelFormat32bppARGB);
    std::vector<BYTE> bytes;
    EXPECT_NE(original->Save(bytes, &JpegEncoderClsid, nullptr), Ok);
    EXPECT_TRUE(bytes.empty());
    // Save is const, yet the failure is still kept: the last status is a mutable member.
    EXPECT_NE(original->GetLastStatus(), Ok);
}

TEST(ImageCmyk, ConvertsPixelsToAndFromRgb) {
    // The expected inks fit K = 255 minus the largest channel, with the others scaled to what
    // remains. For 0x336699 the largest is 153, so K = 102, C = (153 - 51) * 255 / 153 = 170, M =
    // (153 - 102) * 255 / 153 = 85 and Y = 0. Black is the special case where that divisor is 0;
    // its colour inks are 0.
    struct Case {
        ARGB rgb;
        BYTE cmyk[4];
    } cases[] = {{0xFFFFFFFF, {0, 0, 0, 0}},     {0xFF000000, {0, 0, 0, 255}},
                 {0xFFFF0000, {0, 255, 255, 0}}, {0xFF00FFFF, {255, 0, 0, 0}},
                 {0xFF808080, {0, 0, 0, 127}},   {0xFF336699, {170, 85, 0, 102}}};
    Bitmap bitmap(1, 1, PixelFormat32bppCMYK);
    ASSERT_EQ(bitmap.GetLastStatus(), Ok);
    for (const Case& c : cases) {
        ASSERT_EQ(bitmap.SetPixel(0, 0, c.rgb), Ok);
        EXPECT_EQ(std::vector<BYTE>(bitmap.GetPixels(), bitmap.GetPixels() + 4),
                  std::vector<BYTE>(c.cmyk, c.cmyk + 4))
            << std::hex << c.rgb;
        ARGB back = 0;
        bitmap.GetPixel(0, 0, &back);
        EXPECT_EQ(back, c.rgb);
    }
    // A copy in RGB carries the converted colours; one in CMYK the same inks.
    auto original = Pattern(9, 5, PixelFormat32bppCMYK);
    // Clone hands over a new image that the caller must delete, hence the unique_ptr around each
    // result.
    std::unique_ptr<Bitmap> rgb(original->Clone(0, 0, 9, 5, PixelFormat24bppRGB));
    std::unique_ptr<Bitmap> back(rgb->Clone(0, 0, 9, 5, PixelFormat32bppCMYK));
    // The cast is needed because the Clone overloads of Bitmap hide the one of Image that takes no
    // arguments.
    std::unique_ptr<Image> same(static_cast<const Image&>(*original).Clone());
    EXPECT_EQ(MeanChannelDifference(*original, *rgb), 0);
    // Compares colours, not inks: going to RGB and back must not move any pixel's visible colour.
    EXPECT_EQ(MeanChannelDifference(*original, *back), 0);
    EXPECT_EQ(same->GetPixelFormat(), PixelFormat32bppCMYK);
    // A row is 9 * 4 = 36 bytes and already a multiple of 4, so 5 * 36 covers the whole buffer
    // without padding.
    EXPECT_TRUE(
        std::equal(original->GetPixels(), original->GetPixels() + 5 * 36, same->GetPixels()));
}

struct JpegErrors {
    // Must stay the first member: the error handler gets a pointer to base and casts it to the
    // whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// A CMYK JPEG as print software writes it: an APP14 marker, inks stored inverted.
std::vector<BYTE> CmykJpeg(UINT width, UINT height, const BYTE ink[4]) {
    jpeg_compress_struct info;
    JpegErrors errors;
    // Set before jpeg_create_compress, which can already report errors. The default error_exit
    // ends the process, so it is replaced by a jump back into this function.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
    };
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the buffer itself and updates both variables; freeing it is left to the
    // caller.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // Derives its settings from in_color_space, so that has to be set first. For CMYK input it
    // keeps four channels and turns the APP14 marker on. The quality comes afterwards because the
    // defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<BYTE> row(static_cast<size_t>(width) * 4);
    // Every pixel gets the same inks, inverted: 200, 30, 0, 60 are stored as 55, 225, 255, 195.
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<BYTE>(255 - ink[i % 4]);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop; the same row is
    // sent each time.
    while (info.next_scanline < height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Flushes the remaining data and settles buffer and size, so the bytes may be copied only
    // after it.
    jpeg_finish_compress(&info);
    std::vector<BYTE> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

TEST(ImageCmyk, JpegDecodesAsCmykWithTheInksUpright) {
    const BYTE ink[4] = {200, 30, 0, 60};
    const std::vector<BYTE> file = CmykJpeg(16, 8, ink);
    ASSERT_FALSE(file.empty());
    Bitmap decoded(file.data(), file.size());
    ASSERT_EQ(decoded.GetLastStatus(), Ok);
    EXPECT_EQ(decoded.GetPixelFormat(), PixelFormat32bppCMYK);
    EXPECT_EQ(decoded.GetWidth(), 16u);
    // The pixel at column 5 of row 3. As the picture is one flat colour, any pixel would do, and
    // the tolerance of 3 is for JPEG loss. Inks left inverted would read 55 instead of 200.
    const BYTE* p = decoded.GetPixels() + 3 * decoded.GetStride() + 5 * 4;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], ink[i], 3) << i;
}

// Our decoder reads back whatever our encoder writes, so the file is checked with libtiff itself:
// separated CMYK inks as stored in memory, and the colours libtiff's own reader sees.
TEST(ImageCmyk, TiffHoldsTheInksAsLibtiffReadsThem) {
    auto original = Pattern(9, 5, PixelFormat32bppCMYK);
    std::vector<BYTE> bytes;
    ASSERT_EQ(original->Save(bytes, &TiffEncoderClsid, nullptr), Ok);
    WexoTest::TempDir dir;
    const std::string path =
        dir.Write("cmyk.tif", std::string(bytes.begin(), bytes.end())).string();
    // Declared after dir, so the file is closed before dir is destroyed. A unique_ptr does not
    // call its deleter on null, so a failed open is harmless here.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    ASSERT_NE(tiff, nullptr);
    uint16_t photometric = 0, inkSet = 0, samples = 0;
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // The defaulted getter also answers when the tag is absent from the file, since CMYK is the
    // default ink set in TIFF.
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_INKSET, &inkSet);
    TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    EXPECT_EQ(photometric, PHOTOMETRIC_SEPARATED);
    EXPECT_EQ(inkSet, INKSET_CMYK);
    EXPECT_EQ(samples, 4);
    std::vector<BYTE> row(static_cast<size_t>(TIFFScanlineSize(tiff.get())));
    // Nine pixels of four one-byte samples, interleaved in one plane; separate planes would give 9
    // bytes a line.
    ASSERT_EQ(row.size(), 9u * 4);
    for (uint32_t y = 0; y < 5; ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff.get(), row.data(), y, 0), 1);
        EXPECT_TRUE(
            std::equal(row.begin(), row.end(), original->GetPixels() + y * original->GetStride()))
            << y;
    }
    std::vector<uint32_t> abgr(9 * 5);
    // Asks for the top row first, because libtiff's plain RGBA reader puts the bottom row first,
    // and the index below counts from the top.
    ASSERT_EQ(TIFFReadRGBAImageOriented(tiff.get(), 9, 5, abgr.data(), ORIENTATION_TOPLEFT, 0), 1);
    for (INT y = 0; y < 5; ++y)
        for (INT x = 0; x < 9; ++x) {
            ARGB want = 0;
            original->GetPixel(x, y, &want);
            const uint32_t got = abgr[static_cast<size_t>(y) * 9 + x];
            // One step of slack, as libtiff converts CMYK to RGB with its own rounding.
            EXPECT_NEAR(static_cast<int>(TIFFGetR(got)), static_cast<int>(want >> 16 & 0xFF), 1)
                << x << "," << y;
            EXPECT_NEAR(static_cast<int>(TIFFGetG(got)), static_cast<int>(want >> 8 & 0xFF), 1)
                << x << "," << y;
            EXPECT_NEAR(static_cast<int>(TIFFGetB(got)), static_cast<int>(want & 0xFF), 1)
                << x << "," << y;
        }
}

TEST(ImageDecode, BadBytesLeaveAFailedImage) {
    auto original = Pattern(16, 16, PixelFormat24bppRGB);
    // An empty input and plain text match no format; the loop below adds one cut file per encoder,
    // which still starts with a valid signature.
    std::vector<std::vector<BYTE>> inputs = {
        {}, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}};
    for (const CLSID* encoder : {&PngEncoderClsid, &JpegEncoderClsid, &BmpEncoderClsid,
                                 &TiffEncoderClsid, &GifEncoderClsid}) {
        std::vector<BYTE> bytes;
        ASSERT_EQ(original->Save(bytes, encoder, nullptr), Ok);
        bytes.resize(bytes.size() / 3);  // cut inside the pixel data
        inputs.push_back(bytes);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        Bitmap decoded(inputs[i].data(), inputs[i].size());
        if (decoded.GetLastStatus() == Ok) {
            // Some decoders fill a cut file with grey rather than fail; the size must still hold.
            EXPECT_EQ(decoded.GetWidth(), 16u) << i;
            continue;
        }
        // A failed decode must not leave a claimed size behind, since callers would take it for
        // existing pixels. Saving such an image has to fail as well.
        EXPECT_EQ(decoded.GetWidth(), 0u) << i;
        EXPECT_EQ(decoded.GetHeight(), 0u) << i;
        std::vector<BYTE> out;
        EXPECT_NE(decoded.Save(out, &PngEncoderClsid, nullptr), Ok);
    }
}

TEST(ImageDecode, BmpHeaderOutOfBoundsIsRefused) {
    // A 40-byte header claiming 1000x1000 pixels behind a 60-byte file.
    std::vector<BYTE> file(60, 0);
    file[0] = 'B';
    file[1] = 'M';
    // The pixel data starts at 54, right after the 14-byte file header and the 40-byte info
    // header, which leaves 6 bytes for pixels.
    file[10] = 54;
    file[14] = 40;
    // Little-endian: 0x03E8 is 1000. At 24 bits that needs 3000 bytes a row, 3,000,000 in all, so
    // the size must be checked against the file before any row is read.
    file[18] = 0xE8, file[19] = 0x03;
    file[22] = 0xE8, file[23] = 0x03;
    file[26] = 1;
    file[28] = 24;
    Bitmap decoded(file.data(), file.size());
    EXPECT_EQ(decoded.GetLastStatus(), UnknownImageFormat);
}

TEST(ImageClone, ConvertsAnAreaBetweenFormats) {
    auto original = Pattern(10, 6, PixelFormat32bppARGB);
    std::unique_ptr<Bitmap> area(original->Clone(Rect{2, 1, 5, 4}, PixelFormat24bppRGB));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->GetPixelFormat(), PixelFormat24bppRGB);
    ARGB from = 0, to = 0;
    // The area starts at (2, 1), so its pixel (2, 2) is pixel (4, 3) of the original. The 24-bit
    // copy has no alpha and reads back as opaque.
    original->GetPixel(4, 3, &from);
    area->GetPixel(2, 2, &to);
    EXPECT_EQ(to, from | 0xFF000000u);
    // Columns 8 to 12 reach past a width of 10. The area is refused rather than clipped, and since
    // there is no new image to carry the status, it is kept on the original.
    EXPECT_EQ(original->Clone(Rect{8, 0, 5, 1}, PixelFormat24bppRGB), nullptr);
    EXPECT_EQ(original->GetLastStatus(), InvalidParameter);
}

TEST(ImageEncoders, ListsTheMimeTypesAndRefusesAnUnknownClass) {
    UINT count = 0, size = 0;
    ASSERT_EQ(GetImageEncodersSize(&count, &size), Ok);
    std::vector<BYTE> buffer(size, 0);
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    ASSERT_EQ(GetImageEncoders(count, size, encoders), Ok);
    std::vector<std::wstring> types;
    // Copies the text into a wstring, so the comparison does not depend on the buffer.
    for (UINT i = 0; i < count; ++i) types.push_back(encoders[i].MimeType);
    EXPECT_EQ(types, (std::vector<std::wstring>{L"image/bmp", L"image/jpeg", L"image/gif",
                                                L"image/tiff", L"image/png"}));

    Bitmap bitmap(4, 4);
    std::vector<BYTE> out;
    const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // An unknown class id has its own status, distinct from the InvalidParameter given for a pixel
    // format that an encoder refuses.
    EXPECT_EQ(bitmap.Save(out, &unknown, nullptr), FileNotFound);
    EXPECT_TRUE(out.empty());
}

// A byte stream over a vector; Read and Write are all the image code uses.
class VectorStream final : public IStream {
public:
    std::vector<BYTE> bytes;
    // Only Read moves this. Write appends at the end and leaves it alone, so a stream just written
    // can be decoded from its start without a seek.
    size_t position = 0;
    bool failWrites = false;
    // The size its record reports; 0: it has no record.
    uint64_t claimed = 0;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The tests keep the stream on the stack, so the count is a constant and Release deletes
    // nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // Gives fewer bytes than asked near the end, then 0 with S_OK, so a reader has to take the
        // count and not the result code as the sign of the end.
        const size_t n = std::min<size_t>(cb, bytes.size() - position);
        std::copy_n(bytes.data() + position, n, static_cast<BYTE*>(pv));
        position += n;
        *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (failWrites) return E_FAIL;
        const BYTE* p = static_cast<const BYTE*>(pv);
        bytes.insert(bytes.end(), p, p + cb);
        *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* reached) override {
        // Answers just the question of where the stream stands, a move of 0 from the current
        // position; real seeks are refused.
        if (origin != STREAM_SEEK_CUR || move.QuadPart != 0) return E_NOTIMPL;
        if (reached) reached->QuadPart = position;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, DWORD) override {
        // With no size to report the call fails, and the decoder has to manage by reading to the
        // end.
        if (claimed == 0) return E_NOTIMPL;
        *stat = STATSTG{};
        stat->cbSize.QuadPart = claimed;
        return S_OK;
    }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};

TEST(ImageStreams, SaveToAndDecodeFromAStream) {
    // 300 * 200 * 4 = 240,000 bytes of pixels, so reading takes several rounds that must be joined
    // in order.
    auto original = Pattern(300, 200, PixelFormat32bppARGB);  // more than one 64 KiB read
    VectorStream stream;
    ASSERT_EQ(original->Save(&stream, &BmpEncoderClsid, nullptr), Ok);
    Bitmap decoded(&stream);
    ASSERT_EQ(decoded.GetLastStatus(), Ok);
    EXPECT_EQ(decoded.GetWidth(), 300u);

    VectorStream refusing;
    refusing.failWrites = true;
    // Encoding succeeds here and only the write fails, which is reported as Win32Error whatever
    // HRESULT the stream gave.
    EXPECT_EQ(original->Save(&refusing, &PngEncoderClsid, nullptr), Win32Error);
    VectorStream untouched;
    EXPECT_EQ(original->Save(&untouched, &JpegEncoderClsid, nullptr), InvalidParameter);  // 32-bit
    EXPECT_TRUE(untouched.bytes.empty());
    // The refused save left no bytes, so this decodes an empty stream.
    Bitmap empty(&untouched);
    EXPECT_EQ(empty.GetLastStatus(), UnknownImageFormat);
}

TEST(ImageStreams, AStreamLongerThanTheLimitIsRefusedUnread) {
    auto original = Pattern(30, 20, PixelFormat24bppRGB);
    // The limit is 268,435,456 + 1,048,576 = 269,484,416 bytes and is itself still allowed; one
    // byte more is refused.
    const struct {
        uint64_t claimed;
        Status status;
    } cases[] = {
        {Bitmap::kMaxStreamBytes + 1, OutOfMemory},
        {uint64_t{1} << 40, OutOfMemory},
        {Bitmap::kMaxStreamBytes, Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claimed);
        VectorStream stream;
        ASSERT_EQ(original->Save(&stream, &BmpEncoderClsid, nullptr), Ok);
        // Set after saving, so the stream holds a small valid file while reporting a huge one. A
        // refusal can therefore come only from the claimed size.
        stream.claimed = c.claimed;
        Bitmap decoded(&stream);
        EXPECT_EQ(decoded.GetLastStatus(), c.status);
        // Position 0 shows that nothing was read before the refusal; an accepted stream is read to
        // its real end, not to the claimed one.
        EXPECT_EQ(stream.position, c.status == Ok ? stream.bytes.size() : 0u);
    }
}

}  // namespace
}  // namespace Gdiplus
