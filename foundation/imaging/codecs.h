// The codecs behind Image: each encoder writes complete files into a byte vector, each decoder
// fills a raster from bytes and bounds what it allocates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "foundation/imaging/image.h"

namespace Gdiplus::Codecs {

// Decoded images larger than this are refused rather than allocated.
constexpr uint64_t kMaxPixels = static_cast<uint64_t>(1) << 26;
constexpr UINT kMaxDimension = 1u << 16;

struct Raster {
    UINT width = 0;
    UINT height = 0;
    PixelFormat format = PixelFormat24bppRGB;
    INT stride = 0;
    std::vector<BYTE> pixels;
};

// Encoded bytes handed to a decoding library in the pieces it asks for.
struct MemoryReader {
    const BYTE* data;
    size_t size;
    size_t offset;

    // Copies up to `wanted` bytes to `out` and answers how many there were.
    size_t Take(void* out, size_t wanted) {
        const size_t count = std::min(wanted, size - offset);
        std::memcpy(out, data + offset, count);
        offset += count;
        return count;
    }
};

INT StrideFor(UINT width, PixelFormat format);
bool HasAlpha(PixelFormat format);
inline int BytesPerPixel(PixelFormat format) { return format == PixelFormat24bppRGB ? 3 : 4; }

// One pixel in memory layout as ARGB and back. CMYK goes through the plain complement formulas
// (no profile), so RGB -> CMYK -> RGB gives the colour back.
inline ARGB PixelToArgb(const BYTE* p, PixelFormat format) {
    if (format == PixelFormat32bppCMYK) {
        const unsigned white = 255u - p[3];
        auto channel = [white](BYTE ink) { return ((255u - ink) * white + 127) / 255; };
        return 0xFF000000u | (channel(p[0]) << 16) | (channel(p[1]) << 8) | channel(p[2]);
    }
    const ARGB alpha = format == PixelFormat32bppARGB ? p[3] : 0xFF;
    return (alpha << 24) | (static_cast<ARGB>(p[2]) << 16) | (static_cast<ARGB>(p[1]) << 8) | p[0];
}

inline void ArgbToPixel(ARGB color, PixelFormat format, BYTE* p) {
    const BYTE r = static_cast<BYTE>(color >> 16), g = static_cast<BYTE>(color >> 8),
               b = static_cast<BYTE>(color);
    if (format == PixelFormat32bppCMYK) {
        const unsigned white = std::max({r, g, b});
        auto ink = [white](BYTE c) {
            return static_cast<BYTE>(white ? ((white - c) * 255u + white / 2) / white : 0);
        };
        p[0] = ink(r);
        p[1] = ink(g);
        p[2] = ink(b);
        p[3] = static_cast<BYTE>(255 - white);
        return;
    }
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (format != PixelFormat24bppRGB)
        p[3] = format == PixelFormat32bppARGB ? static_cast<BYTE>(color >> 24) : 0xFF;
}
// Sets the size and zeroes the pixels; false when the size is out of bounds.
bool Allocate(Raster& raster, UINT width, UINT height, PixelFormat format);
// One row as R, G, B (and A when withAlpha) bytes.
void ReadRow(const Image& image, UINT y, bool withAlpha, BYTE* out);

Status EncodePng(const Image& image, std::vector<BYTE>& out);
Status EncodeJpeg(const Image& image, int quality, std::vector<BYTE>& out);
// The bytes EncodeJpeg gives for the 24-bit copy of a 24- or 32-bit RGB image (alpha dropped),
// read from the image's own rows.
Status EncodeJpegAs24Bit(const Image& image, int quality, std::vector<BYTE>& out);
Status EncodeBmp(const Image& image, std::vector<BYTE>& out);
Status EncodeTiff(const Image& image, std::vector<BYTE>& out);
Status EncodeGif(const Image& image, std::vector<BYTE>& out);

bool IsPng(const BYTE* data, size_t size);
bool IsJpeg(const BYTE* data, size_t size);
bool IsBmp(const BYTE* data, size_t size);
bool IsTiff(const BYTE* data, size_t size);
bool IsGif(const BYTE* data, size_t size);

Status DecodePng(const BYTE* data, size_t size, Raster& out);
Status DecodeJpeg(const BYTE* data, size_t size, Raster& out);
Status DecodeBmp(const BYTE* data, size_t size, Raster& out);
Status DecodeTiff(const BYTE* data, size_t size, Raster& out);
Status DecodeGif(const BYTE* data, size_t size, Raster& out);

}  // namespace Gdiplus::Codecs
