// JPEG over libjpeg-turbo. The encoder takes 24-bit images only, so callers retry other formats
// as a 24-bit copy; CMYK files decode as CMYK. libjpeg reports errors by longjmp.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "foundation/imaging/codecs.h"

namespace Gdiplus::Codecs {

namespace {

// Carries the jump target next to libjpeg's own error table, so the callback can find it from the
// info pointer alone.
struct ErrorManager {
    // Must stay the first member: ErrorJump casts the jpeg_error_mgr pointer back to ErrorManager,
    // which works because both start at the same address.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, so this jumps back to the setjmp in the function that
// made the call, which then cleans up.
void ErrorJump(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Replaces the default handler, which prints to stderr.
void QuietMessage(j_common_ptr) {}

}  // namespace

// The start-of-image marker FF D8 and the FF that opens the next marker. The size test comes
// first, so shorter data is never indexed.
bool IsJpeg(const BYTE* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

namespace {

// The rows as they are in memory; components and space describe them to libjpeg.
Status Compress(const Image& image, int quality, int components, J_COLOR_SPACE space,
                std::vector<BYTE>& out) {
    jpeg_compress_struct info;
    ErrorManager errors;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    // The error table is set before jpeg_create_compress because creation can already report an
    // error through it.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorJump;
    errors.base.output_message = QuietMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return GenericError;
    }
    jpeg_create_compress(&info);
    // With a null buffer and size 0, libjpeg allocates the output with malloc and enlarges it as
    // needed.
    jpeg_mem_dest(&info, &buffer, &bufferSize);
    info.image_width = image.GetWidth();
    info.image_height = image.GetHeight();
    info.input_components = components;
    info.in_color_space = space;
    // Reads in_color_space to choose the file's colour space, so that field must be set first. It
    // also resets the quality, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop. libjpeg reads
    // width * components bytes per row, so padding up to the stride is ignored.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            image.GetPixels() + static_cast<size_t>(info.next_scanline) * image.GetStride());
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Both variables are final once jpeg_finish_compress returns. The file is appended to what out
    // already holds, and a libjpeg error leaves out unchanged.
    out.insert(out.end(), buffer, buffer + bufferSize);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return Ok;
}

}  // namespace

Status EncodeJpeg(const Image& image, int quality, std::vector<BYTE>& out) {
    if (image.GetPixelFormat() != PixelFormat24bppRGB) return InvalidParameter;
    return Compress(image, quality, 3, JCS_EXT_BGR, out);
}

// Spares 32-bit images the conversion copy. Alpha is dropped, not blended: B, G, R, A of 10, 20,
// 30, 0 is encoded as 10, 20, 30. Formats other than these three get InvalidParameter.
Status EncodeJpegAs24Bit(const Image& image, int quality, std::vector<BYTE>& out) {
    const PixelFormat format = image.GetPixelFormat();
    if (format == PixelFormat24bppRGB) return EncodeJpeg(image, quality, out);
    if (format != PixelFormat32bppRGB && format != PixelFormat32bppARGB) return InvalidParameter;
    // libjpeg reads B, G, R and skips the fourth byte: the same samples as a 24-bit copy.
    return Compress(image, quality, 4, JCS_EXT_BGRX, out);
}

Status DecodeJpeg(const BYTE* data, size_t size, Raster& out) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorJump;
    errors.base.output_message = QuietMessage;
    // Any libjpeg error from here on lands in this branch, and rows decoded so far are discarded.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        out.pixels.clear();
        return UnknownImageFormat;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // TRUE makes a stream that holds tables but no image an error.
    jpeg_read_header(&info, TRUE);
    // YCCK is CMYK stored as luma and chroma; libjpeg can turn it into CMYK but not into RGB.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Dimensions are checked from the header, before jpeg_start_decompress allocates its working
    // memory.
    if ((info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
         info.jpeg_color_space != JCS_RGB && !cmyk) ||
        info.image_width > kMaxDimension || info.image_height > kMaxDimension ||
        static_cast<uint64_t>(info.image_width) * info.image_height > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return UnknownImageFormat;
    }
    // Must be set between reading the header and starting. Grey files are widened too: a sample of
    // 128 becomes 128, 128, 128.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // libjpeg writes output_width * output_components bytes per row, so the count has to match the
    // format the raster is allocated for.
    if (info.output_components != (cmyk ? 4 : 3) ||
        !Allocate(out, info.output_width, info.output_height,
                  cmyk ? PixelFormat32bppCMYK : PixelFormat24bppRGB)) {
        jpeg_destroy_decompress(&info);
        return UnknownImageFormat;
    }
    // Writers that put the APP14 marker store CMYK inverted (0 meaning full ink).
    const bool inverted = cmyk && info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which advances output_scanline; the inversion below therefore
        // works on the row just decoded.
        JSAMPROW row = out.pixels.data() + static_cast<size_t>(info.output_scanline) * out.stride;
        jpeg_read_scanlines(&info, &row, 1);
        if (inverted)
            for (UINT i = 0; i < out.width * 4; ++i) row[i] = static_cast<BYTE>(255 - row[i]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Ok;
}

}  // namespace Gdiplus::Codecs
