// BMP by our own code: writes uncompressed 24- or 32-bit bottom-up files; reads uncompressed
// 1-, 4-, 8-, 24- and 32-bit files (32-bit also with the usual bit-field masks).
#include <cstring>

#include "foundation/imaging/codecs.h"

namespace Gdiplus::Codecs {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

void Put16(std::vector<BYTE>& out, uint16_t v) {
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}

void Put32(std::vector<BYTE>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
}

uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const BYTE* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

bool IsBmp(const BYTE* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

Status EncodeBmp(const Image& image, std::vector<BYTE>& out) {
    const PixelFormat format = image.GetPixelFormat();
    const uint16_t bits = format == PixelFormat24bppRGB ? 24 : 32;
    const size_t rowBytes = size_t(image.GetWidth()) * (bits / 8);
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    const uint64_t imageSize = uint64_t(stride) * image.GetHeight();
    const uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + imageSize;
    if (fileSize > 0xFFFFFFFFu) return ValueOverflow;
    std::vector<BYTE> bytes;
    bytes.reserve(size_t(fileSize));
    bytes.push_back('B');
    bytes.push_back('M');
    Put32(bytes, uint32_t(fileSize));
    Put32(bytes, 0);
    Put32(bytes, uint32_t(kFileHeaderSize + kInfoHeaderSize));
    Put32(bytes, kInfoHeaderSize);
    Put32(bytes, image.GetWidth());
    Put32(bytes, image.GetHeight());
    Put16(bytes, 1);
    Put16(bytes, bits);
    Put32(bytes, kBiRgb);
    Put32(bytes, uint32_t(imageSize));
    Put32(bytes, 3780);  // 96 dpi
    Put32(bytes, 3780);
    Put32(bytes, 0);
    Put32(bytes, 0);
    // Same byte order as our pixels; rows go bottom-up.
    for (UINT y = image.GetHeight(); y-- > 0;) {
        const BYTE* row = image.GetPixels() + size_t(y) * image.GetStride();
        bytes.insert(bytes.end(), row, row + rowBytes);
        bytes.insert(bytes.end(), stride - rowBytes, 0);
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return Ok;
}

Status DecodeBmp(const BYTE* data, size_t size, Raster& out) {
    if (size < kFileHeaderSize + 16) return UnknownImageFormat;
    const uint32_t pixelOffset = Get32(data + 10);
    const BYTE* info = data + kFileHeaderSize;
    const uint32_t infoSize = Get32(info);
    if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize) return UnknownImageFormat;
    const int32_t width = int32_t(Get32(info + 4));
    const int32_t rawHeight = int32_t(Get32(info + 8));
    const uint16_t bits = Get16(info + 14);
    const uint32_t compression = Get32(info + 16);
    uint32_t colorsUsed = Get32(info + 32);
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return UnknownImageFormat;
    const bool topDown = rawHeight < 0;
    const uint32_t height = uint32_t(topDown ? -rawHeight : rawHeight);

    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    if (compression == kBiBitfields && bits == 32) {
        const BYTE* maskAt = info + kInfoHeaderSize;
        if (kFileHeaderSize + kInfoHeaderSize + 12 > size) return UnknownImageFormat;
        for (int i = 0; i < 3; ++i) masks[i] = Get32(maskAt + 4 * i);
        if (infoSize >= kInfoHeaderSize + 16) masks[3] = Get32(maskAt + 12);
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
        if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
        const size_t paletteAt = kFileHeaderSize + infoSize;
        if (paletteAt > size || (size - paletteAt) / 4 < colorsUsed) return UnknownImageFormat;
        std::memcpy(palette, data + paletteAt, size_t(colorsUsed) * 4);
    }

    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (pixelOffset > size || (size - pixelOffset) / stride < height) return UnknownImageFormat;
    // 32-bit files without an alpha mask keep the fourth byte unused.
    const bool alpha = bits == 32 && compression == kBiBitfields && masks[3] != 0;
    const PixelFormat format =
        bits == 32 ? (alpha ? PixelFormat32bppARGB : PixelFormat32bppRGB) : PixelFormat24bppRGB;
    if (!Allocate(out, uint32_t(width), height, format)) return UnknownImageFormat;

    for (uint32_t y = 0; y < height; ++y) {
        const BYTE* row = data + pixelOffset + (topDown ? y : height - 1 - y) * stride;
        BYTE* to = out.pixels.data() + size_t(y) * out.stride;
        if (bits == 24 || bits == 32) {
            std::memcpy(to, row, size_t(width) * (bits / 8));
            if (format == PixelFormat32bppRGB)
                for (int32_t x = 0; x < width; ++x) to[4 * x + 3] = 0xFF;
            continue;
        }
        for (int32_t x = 0; x < width; ++x, to += 3) {
            const uint32_t bitPos = uint32_t(x) * bits;
            const uint32_t index =
                (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
            const BYTE* color = palette[index < colorsUsed ? index : 0];
            to[0] = color[0];
            to[1] = color[1];
            to[2] = color[2];
        }
    }
    return Ok;
}

}  // namespace Gdiplus::Codecs
