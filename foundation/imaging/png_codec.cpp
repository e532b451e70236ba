// PNG over libpng; libpng reports errors by longjmp, so the jumping functions hold only objects
// made before setjmp.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "foundation/imaging/codecs.h"

namespace Gdiplus::Codecs {

namespace {

// png_error does not return, so a short read abandons the decode through ErrorJump instead of
// leaving part of the buffer unfilled.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (source->Take(out, length) != length) png_error(png, "truncated");
}

// libpng hands over the file front to back, so appending is enough and no position is kept.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::vector<BYTE>*>(png_get_io_ptr(png))
        ->insert(static_cast<std::vector<BYTE>*>(png_get_io_ptr(png))->end(), data, data + length);
}

// Passed because a null flush callback makes libpng install its stdio one, which would treat the
// vector pointer as a FILE.
void FlushNothing(png_structp) {}

void QuietWarning(png_structp, png_const_charp) {}

// An error callback must not return to libpng; this goes to the setjmp made on the same png
// structure.
void ErrorJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

// Compares the full eight-byte PNG signature; png_sig_cmp returns 0 on a match.
bool IsPng(const BYTE* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

Status EncodePng(const Image& image, std::vector<BYTE>& out) {
    const bool alpha = HasAlpha(image.GetPixelFormat());
    // One packed row, reused for each line: a width of 5 takes 20 bytes with alpha and 15 without.
    std::vector<BYTE> row(static_cast<size_t>(image.GetWidth()) * (alpha ? 4 : 3));
    // Collects the file apart from out, so a failure part way leaves the caller's vector as it
    // was.
    std::vector<BYTE> bytes;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, QuietWarning);
    if (!png) return OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return OutOfMemory;
    }
    // The jump buffer lives inside the png structure, so this has to follow its creation and
    // precede the calls that may fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return GenericError;
    }
    png_set_write_fn(png, &bytes, WriteToVector, FlushNothing);
    // libpng reports a zero width or height as an error, which ends in GenericError. No BGR
    // transform is set, so the rows must be in R, G, B order.
    png_set_IHDR(png, info, image.GetWidth(), image.GetHeight(), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (UINT y = 0; y < image.GetHeight(); ++y) {
        ReadRow(image, y, alpha, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return Ok;
}

// Asks libpng to convert whatever the file holds to 8-bit BGR or BGRA, then reads straight into
// the raster's rows.
Status DecodePng(const BYTE* data, size_t size, Raster& out) {
    MemoryReader source{data, size, 0};
    std::vector<BYTE> row;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorJump, QuietWarning);
    if (!png) return OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return OutOfMemory;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out.pixels.clear();
        return UnknownImageFormat;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    // Set before png_read_info so that an oversized header is refused while it is being parsed.
    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    // Transparency can come from an alpha channel or from a tRNS chunk, which palette, grey and
    // RGB files may carry. png_read_info has read the chunks before the image data, so tRNS is
    // known here.
    const bool alpha =
        (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Expands palettes, low-bit grey and tRNS; the next calls reduce to 8 bits, widen grey and
    // swap to BGR. A 16-bit grey sample 0x80FF keeps its high byte and becomes 128, 128, 128.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha) png_set_strip_alpha(png);
    // Gives 7 for an interlaced file and 1 otherwise. It must come before png_read_update_info,
    // which fixes the transforms.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row size now reflects the transforms; checking it against the stride keeps png_read_row
    // within its row.
    if (!Allocate(out, width, height, alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB) ||
        png_get_rowbytes(png, info) > static_cast<size_t>(out.stride)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return UnknownImageFormat;
    }
    // Each pass adds pixels to rows filled by earlier ones, so the same raster rows are passed
    // again and must not be cleared in between.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, out.pixels.data() + static_cast<size_t>(y) * out.stride, nullptr);
    // Reads on to the end chunk, so a file cut off after its last row is still rejected.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return Ok;
}

}  // namespace Gdiplus::Codecs
