// GIF over giflib: the encoder quantises to a 256-colour table; the decoder reads the first frame
// onto the logical screen, its transparent colour becoming alpha 0.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "foundation/imaging/codecs.h"

namespace Gdiplus::Codecs {

namespace {

// giflib calls this for input; a count below length, down to 0 at the end of the data, tells it
// that the bytes ran out.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<MemoryReader*>(gif->UserData);
    return static_cast<int>(source->Take(out, length <= 0 ? 0 : static_cast<size_t>(length)));
}

// giflib takes a count other than length as a failed write, so the full length is returned after
// the append.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<BYTE>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

}  // namespace

bool IsGif(const BYTE* data, size_t size) {
    return size >= 6 &&
           (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

Status EncodeGif(const Image& image, std::vector<BYTE>& out) {
    const UINT width = image.GetWidth(), height = image.GetHeight();
    // GIF stores both sizes in 16 bits.
    if (width > 0xFFFF || height > 0xFFFF) return InvalidParameter;
    const size_t count = static_cast<size_t>(width) * height;
    // GifQuantizeBuffer wants one plane per channel, so the R, G, B rows of ReadRow are split up;
    // indices receives a palette index per pixel.
    std::vector<BYTE> red(count), green(count), blue(count), indices(count),
        row(static_cast<size_t>(width) * 3);
    for (UINT y = 0; y < height; ++y) {
        ReadRow(image, y, false, row.data());
        for (UINT x = 0; x < width; ++x) {
            red[static_cast<size_t>(y) * width + x] = row[3 * x];
            green[static_cast<size_t>(y) * width + x] = row[3 * x + 1];
            blue[static_cast<size_t>(y) * width + x] = row[3 * x + 2];
        }
    }
    GifColorType colors[256] = {};
    int colorCount = 256;
    if (GifQuantizeBuffer(width, height, &colorCount, red.data(), green.data(), blue.data(),
                          indices.data(), colors) != GIF_OK)
        return GenericError;
    // colorCount may come back lower, but the map keeps 256 entries, as GifMakeMapObject accepts
    // only powers of two.
    ColorMapObject* map = GifMakeMapObject(256, colors);
    if (!map) return OutOfMemory;
    std::vector<BYTE> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, WriteToVector, &error);
    // From here a failure turns ok false and skips the later steps, yet control still reaches the
    // close and the free below.
    bool ok = gif != nullptr;
    ok = ok && EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0,
                                 map) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false,
                                nullptr) == GIF_OK;
    for (UINT y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * width,
                         static_cast<int>(width)) == GIF_OK;
    // Closing also writes the trailer into bytes, so it comes before the copy to out, and its
    // failure fails the encoding.
    if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    if (!ok) return GenericError;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return Ok;
}

Status DecodeGif(const BYTE* data, size_t size, Raster& out) {
    MemoryReader source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    if (!gif) return UnknownImageFormat;
    Status status = UnknownImageFormat;
    // An index from a line is at least 0, so -1 matches none and means no transparent colour.
    int transparent = -1;
    std::vector<GifPixelType> line;
    for (bool done = false; !done;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) != GIF_OK) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
            // The block starts with its length, then flags whose lowest bit says that a
            // transparent index is given; that index is byte 4.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
                transparent = block[4];
            // The remaining sub-blocks must be read through before the next record can be; block
            // turns null after the last.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    done = true;
                    break;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) break;
        if (DGifGetImageDesc(gif) != GIF_OK) break;
        // The first image ends the loop whether or not it decodes; later frames are not read.
        done = true;
        const GifImageDesc& desc = gif->Image;
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // A screen size of 0 falls back to the size of the frame.
        UINT width =
            gif->SWidth > 0 ? static_cast<UINT>(gif->SWidth) : static_cast<UINT>(desc.Width);
        UINT height =
            gif->SHeight > 0 ? static_cast<UINT>(gif->SHeight) : static_cast<UINT>(desc.Height);
        if (!map || desc.Width <= 0 || desc.Height <= 0 ||
            !Allocate(out, width, height,
                      transparent >= 0 ? PixelFormat32bppARGB : PixelFormat24bppRGB))
            break;
        const int step = transparent >= 0 ? 4 : 3;
        line.resize(static_cast<size_t>(desc.Width));
        // Interlaced rows arrive in four passes. With height 10 they are 0, 8, then 4, then 2, 6,
        // then 1, 3, 5, 7, 9.
        static const int kPassStart[] = {0, 4, 2, 1};
        static const int kPassStep[] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        bool ok = true;
        for (int pass = 0; ok && pass < passes; ++pass) {
            const int start = desc.Interlace ? kPassStart[pass] : 0;
            const int advance = desc.Interlace ? kPassStep[pass] : 1;
            for (int y = start; ok && y < desc.Height; y += advance) {
                ok = DGifGetLine(gif, line.data(), desc.Width) == GIF_OK;
                // Rows below the canvas are still read, since the data of later rows follows them,
                // but not stored.
                const int64_t row = static_cast<int64_t>(desc.Top) + y;
                if (!ok || row >= static_cast<int64_t>(height)) continue;
                BYTE* to = out.pixels.data() + static_cast<size_t>(row) * out.stride;
                for (int x = 0; x < desc.Width; ++x) {
                    const int64_t col = static_cast<int64_t>(desc.Left) + x;
                    if (col >= static_cast<int64_t>(width)) break;
                    BYTE* p = to + static_cast<size_t>(col) * step;
                    const int index = line[static_cast<size_t>(x)];
                    if (index == transparent) continue;  // stays transparent black
                    // An index outside the map leaves the zeroed colour bytes, so the pixel is
                    // black; where there is an alpha byte it still becomes opaque.
                    if (index < map->ColorCount) {
                        p[0] = map->Colors[index].Blue;
                        p[1] = map->Colors[index].Green;
                        p[2] = map->Colors[index].Red;
                    }
                    if (step == 4) p[3] = 0xFF;
                }
            }
        }
        if (ok) status = Ok;
    }
    DGifCloseFile(gif, &error);
    // A frame that broke off halfway leaves no partial pixels behind.
    if (status != Ok) out.pixels.clear();
    return status;
}

}  // namespace Gdiplus::Codecs
