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
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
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
// Sets the size and zeroes the pixels; false when the size is out of bounds.
bool Allocate(Raster& raster, UINT width, UINT height, PixelFormat format);
// One row as R, G, B (and A when withAlpha) bytes.
void ReadRow(const Image& image, UINT y, bool withAlpha, BYTE* out);

Status EncodePng(const Image& image, std::vector<BYTE>& out);
Status EncodeJpeg(const Image& image, int quality, std::vector<BYTE>& out);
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
