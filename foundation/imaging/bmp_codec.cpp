// BMP by our own code: writes uncompressed 24- or 32-bit bottom-up files (CMYK as 24-bit RGB,
// which BMP cannot hold otherwise); reads uncompressed
// 1-, 4-, 8-, 24- and 32-bit files (32-bit also with the usual bit-field masks).
#include <cstring>
#include <utility>

#include "foundation/imaging/codecs.h"
#include "platform/byte_cursor.h"

namespace Gdiplus::Codecs {

namespace {

// BITMAPFILEHEADER, then BITMAPINFOHEADER (or a longer variant, whose first 40 bytes are alike).
constexpr size_t kFileHeaderSize = 14;
// Seeking here lets DecodeBmp read the pixel offset and, right after it at byte 14, the size of
// the info header.
constexpr size_t kPixelOffsetAt = 10;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kInfoWidthAt = 4;
constexpr size_t kInfoBitCountAt = 14;
constexpr size_t kInfoColorsUsedAt = 32;
// BI_BITFIELDS masks: red, green, blue, then alpha in the longer headers only.
constexpr size_t kColorMasksSize = 12;
constexpr size_t kColorAndAlphaMasksSize = 16;
// Counted from the start of the info header: 40 + 16 = 56, so a header shorter than 56 bytes has
// no room for an alpha mask.
constexpr size_t kAlphaMaskEnd = kInfoHeaderSize + kColorAndAlphaMasksSize;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kPixelsPerMeterAt96Dpi = 3780;

}  // namespace

// The size test comes first, so an empty or one-byte input is never indexed.
bool IsBmp(const BYTE* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

Status EncodeBmp(const Image& image, std::vector<BYTE>& out) {
    const PixelFormat format = image.GetPixelFormat();
    const bool cmyk = format == PixelFormat32bppCMYK;
    const uint16_t bits = format == PixelFormat24bppRGB || cmyk ? 24 : 32;
    const size_t rowBytes = static_cast<size_t>(image.GetWidth()) * (bits / 8);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    const size_t stride = (rowBytes + 3) & ~static_cast<size_t>(3);
    const uint64_t imageSize = static_cast<uint64_t>(stride) * image.GetHeight();
    const uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + imageSize;
    // The header stores the file size in 32 bits, so a larger file cannot be described.
    if (fileSize > 0xFFFFFFFFu) return ValueOverflow;
    std::vector<BYTE> bytes;
    bytes.reserve(static_cast<size_t>(fileSize));
    WexoUtils::ByteWriter w(bytes);
    w.WriteBytes("BM", 2);
    w.WriteU32(static_cast<uint32_t>(fileSize));
    w.WriteU32(0);  // reserved
    w.WriteU32(static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize));
    w.WriteU32(kInfoHeaderSize);
    w.WriteU32(image.GetWidth());
    w.WriteU32(image.GetHeight());
    w.WriteU16(1);  // planes
    w.WriteU16(bits);
    // No alpha mask goes with BI_RGB, so DecodeBmp reads a 32-bit file written here as
    // PixelFormat32bppRGB.
    w.WriteU32(kBiRgb);
    w.WriteU32(static_cast<uint32_t>(imageSize));
    w.WriteU32(kPixelsPerMeterAt96Dpi);
    w.WriteU32(kPixelsPerMeterAt96Dpi);
    w.WriteU32(0);  // colours used
    w.WriteU32(0);  // colours important
    // Same byte order as our pixels; rows go bottom-up.
    const BYTE padding[3] = {};
    std::vector<BYTE> converted(cmyk ? rowBytes : 0);
    for (UINT y = image.GetHeight(); y-- > 0;) {
        const BYTE* row = image.GetPixels() + static_cast<size_t>(y) * image.GetStride();
        if (cmyk) {
            ReadRow(image, y, false, converted.data());
            // ReadRow gives R, G, B while BMP stores B, G, R, so the outer two bytes change
            // places.
            for (size_t x = 0; x < rowBytes; x += 3) std::swap(converted[x], converted[x + 2]);
            row = converted.data();
        }
        w.WriteBytes(row, rowBytes);
        w.WriteBytes(padding, stride - rowBytes);
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return Ok;
}

Status DecodeBmp(const BYTE* data, size_t size, Raster& out) {
    WexoUtils::ByteReader file(data, size);
    file.Seek(kPixelOffsetAt);
    const uint32_t pixelOffset = file.ReadU32();
    const uint32_t infoSize = file.ReadU32();
    // A short file fails both reads, which then answer 0.
    if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize) return UnknownImageFormat;
    WexoUtils::ByteReader info = file.Window(kFileHeaderSize, infoSize);
    info.Seek(kInfoWidthAt);
    const int32_t width = static_cast<int32_t>(info.ReadU32());
    const int32_t rawHeight = static_cast<int32_t>(info.ReadU32());
    info.Seek(kInfoBitCountAt);
    const uint16_t bits = info.ReadU16();
    const uint32_t compression = info.ReadU32();
    info.Seek(kInfoColorsUsedAt);
    uint32_t colorsUsed = info.ReadU32();
    if (info.Failed()) return UnknownImageFormat;
    // A negative height marks a top-down file. INT32_MIN is refused because its negation does not
    // fit in int32_t.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return UnknownImageFormat;
    const bool topDown = rawHeight < 0;
    const uint32_t height = static_cast<uint32_t>(topDown ? -rawHeight : rawHeight);

    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    if (compression == kBiBitfields && bits == 32) {
        // The masks follow a 40-byte header, inside a longer one.
        WexoUtils::ByteReader maskAt =
            file.Window(kFileHeaderSize + kInfoHeaderSize,
                        infoSize >= kAlphaMaskEnd ? kColorAndAlphaMasksSize : kColorMasksSize);
        for (int i = 0; i < 3; ++i) masks[i] = maskAt.ReadU32();
        if (infoSize >= kAlphaMaskEnd) masks[3] = maskAt.ReadU32();
        if (maskAt.Failed()) return UnknownImageFormat;
        // The accepted masks match the B, G, R, A byte order of the raster, so rows can be copied
        // without moving channels.
        const uint32_t known[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        for (int i = 0; i < 4; ++i)
            if (masks[i] != known[i] && !(i == 3 && masks[i] == 0)) return UnknownImageFormat;
    } else if (compression != kBiRgb) {
        return UnknownImageFormat;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return UnknownImageFormat;

    BYTE palette[256][4] = {};
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        // A count of 0 stands for the full palette, and a larger count is cut to it: 4-bit files
        // get at most 16 entries and 8-bit ones 256, which just fills the array.
        if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
        const size_t paletteAt = kFileHeaderSize + infoSize;
        file.Seek(paletteAt);
        file.ReadBytes(palette, static_cast<size_t>(colorsUsed) * 4);
        if (file.Failed()) return UnknownImageFormat;
    }

    // Rows are rounded up to whole 32-bit units: 10 pixels of 1 bit give (10 + 31) / 32 = 1 unit,
    // so 4 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    // The first test keeps size - pixelOffset from wrapping. Dividing by the stride avoids the
    // overflow that stride times height could have, and proves that all rows lie inside the data
    // before one is read.
    if (pixelOffset > size || (size - pixelOffset) / stride < height) return UnknownImageFormat;
    // 32-bit files without an alpha mask keep the fourth byte unused.
    const bool alpha = bits == 32 && compression == kBiBitfields && masks[3] != 0;
    const PixelFormat format =
        bits == 32 ? (alpha ? PixelFormat32bppARGB : PixelFormat32bppRGB) : PixelFormat24bppRGB;
    if (!Allocate(out, static_cast<uint32_t>(width), height, format)) return UnknownImageFormat;

    for (uint32_t y = 0; y < height; ++y) {
        // Output rows are top-down: in a bottom-up file of height 3, output row 0 comes from file
        // row 2.
        const BYTE* row = data + pixelOffset + (topDown ? y : height - 1 - y) * stride;
        BYTE* to = out.pixels.data() + static_cast<size_t>(y) * out.stride;
        if (bits == 24 || bits == 32) {
            std::memcpy(to, row, static_cast<size_t>(width) * (bits / 8));
            // The unused byte is set to 0xFF so the raster does not carry whatever the file held
            // there.
            if (format == PixelFormat32bppRGB)
                for (int32_t x = 0; x < width; ++x) to[4 * x + 3] = 0xFF;
            continue;
        }
        for (int32_t x = 0; x < width; ++x, to += 3) {
            const uint32_t bitPos = static_cast<uint32_t>(x) * bits;
            // The leftmost pixel sits in the highest bits. With 4 bits and x = 3, bitPos is 12, so
            // byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
            const uint32_t index =
                (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
            // An index past the entries read falls back to entry 0.
            const BYTE* color = palette[index < colorsUsed ? index : 0];
            to[0] = color[0];
            to[1] = color[1];
            to[2] = color[2];
        }
    }
    return Ok;
}

}  // namespace Gdiplus::Codecs
