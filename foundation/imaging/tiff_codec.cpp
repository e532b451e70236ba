// TIFF over libtiff, through client I/O on memory; libtiff's messages are kept quiet per file.
// CMYK images are written and read as 8-bit separated (ink set CMYK) samples.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "foundation/imaging/codecs.h"

namespace Gdiplus::Codecs {

namespace {

// The handle given to libtiff's callbacks. It owns nothing: when writing, data and size mirror the
// vector and are refreshed after it grows, since resizing may move its storage.
struct MemoryFile {
    std::vector<BYTE>* writeTo = nullptr;  // null for reading
    const BYTE* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// Returns what is left when less than length remains: size 10, position 8 and length 4 give 2
// bytes. A position beyond the end gives 0.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t length) {
    auto* file = static_cast<MemoryFile*>(handle);
    const size_t available = file->position < file->size ? file->size - file->position : 0;
    const size_t count = length < 0 ? 0 : std::min(static_cast<size_t>(length), available);
    if (count) std::memcpy(buffer, file->data + file->position, count);
    file->position += count;
    return tmsize_t(count);
}

// Overwrites or extends, because libtiff goes back to patch offsets it has already written. At
// position 8 of 10 bytes, a length of 4 replaces two bytes and grows the vector to 12. A file
// opened for reading returns -1.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t length) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (!file->writeTo || length < 0) return -1;
    std::vector<BYTE>& bytes = *file->writeTo;
    if (file->position + static_cast<size_t>(length) > bytes.size())
        bytes.resize(file->position + static_cast<size_t>(length));
    std::memcpy(bytes.data() + file->position, buffer, static_cast<size_t>(length));
    file->position += static_cast<size_t>(length);
    file->size = bytes.size();
    file->data = bytes.data();
    return length;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(file->position)
                                        : static_cast<int64_t>(file->size);
    // toff_t is unsigned, so a backward seek arrives as a huge value; the signed cast turns it
    // back into, say, -4.
    int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0) return toff_t(-1);
    // Seeking past the end while writing fills the gap with zeros: from size 10 to offset 16 adds
    // six bytes. When reading, the position may pass the end, and ReadProc then returns 0.
    if (file->writeTo && static_cast<size_t>(target) > file->writeTo->size()) {
        file->writeTo->resize(static_cast<size_t>(target));
        file->size = file->writeTo->size();
        file->data = file->writeTo->data();
    }
    file->position = static_cast<size_t>(target);
    return toff_t(target);
}

// Nothing to release: the memory belongs to whoever set up the MemoryFile.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }

// Returning 0 tells libtiff that mapping is unavailable, so it uses ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }

void UnmapProc(thandle_t, void*, toff_t) {}

// A nonzero result marks the message as handled, which stops libtiff from passing it to the
// process-wide handlers.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Opens a TIFF whose handle is the address of file, so file must outlive the returned TIFF.
// Returns null on failure.
TIFF* Open(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    // Caps a single allocation at four bytes per pixel of the largest permitted image, so a
    // damaged header cannot demand more.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxPixels * 4));
    TIFF* tiff = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                   SizeProc, MapProc, UnmapProc, options);
    // The options are needed just for the open call, so they are freed whether or not it
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tiff;
}

}  // namespace

// The byte-order mark followed by 42 in that order: 42, 0 after II and 0, 42 after MM. BigTIFF
// uses 43 and is not matched.
bool IsTiff(const BYTE* data, size_t size) {
    return size >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}

// Writes one LZW-compressed page into a local vector and appends it to out once everything has
// succeeded.
Status EncodeTiff(const Image& image, std::vector<BYTE>& out) {
    std::vector<BYTE> bytes;
    MemoryFile file;
    file.writeTo = &bytes;
    TIFF* tiff = Open(file, "w");
    if (!tiff) return GenericError;
    const bool cmyk = image.GetPixelFormat() == PixelFormat32bppCMYK;
    const bool alpha = HasAlpha(image.GetPixelFormat());
    const uint16_t samples = alpha || cmyk ? 4 : 3;
    // TIFFSetField is variadic and cannot convert its arguments, so each must have the type its
    // tag expects.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.GetWidth()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.GetHeight()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB);
    if (cmyk) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The default is worked out from the scanline size, so width, bits, samples and planar layout
    // must be set before this.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    // RGB accounts for three samples, so the fourth must be declared, here as alpha not multiplied
    // into the colours. CMYK uses all four as inks and needs no such tag.
    if (alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<BYTE> row(static_cast<size_t>(image.GetWidth()) * samples);
    bool ok = true;
    for (UINT y = 0; ok && y < image.GetHeight(); ++y) {
        // CMYK bytes are copied in their existing order; row.size() is width * 4, which leaves out
        // the stride padding.
        if (cmyk)
            std::memcpy(row.data(), image.GetPixels() + static_cast<size_t>(y) * image.GetStride(),
                        row.size());
        else
            ReadRow(image, y, alpha, row.data());
        // Rows go in ascending order because a compressed strip is encoded sequentially. The first
        // failure ends the loop.
        ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    // Called explicitly because TIFFClose returns nothing, so a failure to write the last strip or
    // the directory would go unnoticed.
    ok = ok && TIFFWriteDirectory(tiff) == 1;
    // Closes on success and failure alike, and before bytes is copied, because closing may still
    // write through the callbacks.
    TIFFClose(tiff);
    if (!ok) return GenericError;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return Ok;
}

// Decodes the first page by one of three routes: CMYK scanlines directly into the raster, RGB
// scanlines with a channel swap, or libtiff's RGBA conversion for the rest.
Status DecodeTiff(const BYTE* data, size_t size, Raster& out) {
    MemoryFile file;
    file.data = data;
    file.size = size;
    // The m flag turns memory mapping off.
    TIFF* tiff = Open(file, "rm");
    if (!tiff) return UnknownImageFormat;
    uint32_t width = 0, height = 0;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // Without the tag the count is 0. extraTypes points at storage owned by tiff, so it may not be
    // used after TIFFClose.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // The first extra sample decides; one of unspecified meaning does not count as alpha and the
    // result is 24-bit.
    const bool alpha =
        extraCount > 0 && extraTypes &&
        (extraTypes[0] == EXTRASAMPLE_UNASSALPHA || extraTypes[0] == EXTRASAMPLE_ASSOCALPHA);
    uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, inkSet = 0;
    // The defaulted getter supplies the standard's value for a missing tag: 1 bit, 1 sample,
    // contiguous planes, CMYK inks. A separated file with no ink set tag can therefore still take
    // the CMYK route.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    // Has no default; if the tag is missing, photometric stays 0, which matches neither RGB nor
    // separated.
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    // Scanline reading does not work on tiled files, and separate planes would need one read per
    // sample.
    const bool plain = bits == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff);
    // Four plain CMYK samples stay CMYK; other separated files go through the RGBA reader.
    const bool cmyk = plain && photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK &&
                      samples == 4 && extraCount == 0 &&
                      TIFFScanlineSize(tiff) == tmsize_t(width) * 4;
    // Stays a failure until a route has succeeded, which also covers a failed Allocate.
    Status status = UnknownImageFormat;
    if (cmyk) {
        if (Allocate(out, width, height, PixelFormat32bppCMYK)) {
            status = Ok;
            for (uint32_t y = 0; status == Ok && y < height; ++y)
                if (TIFFReadScanline(tiff, out.pixels.data() + static_cast<size_t>(y) * out.stride,
                                     y, 0) != 1)
                    status = UnknownImageFormat;
        }
    } else if (Allocate(out, width, height, alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB)) {
        const int channels = alpha ? 4 : 3;
        // Plain 8-bit RGB strips are read as they are; everything else goes through libtiff's
        // RGBA reader, which premultiplies unassociated alpha.
        if (plain && photometric == PHOTOMETRIC_RGB && samples == channels &&
            TIFFScanlineSize(tiff) == tmsize_t(width) * channels) {
            std::vector<BYTE> row(static_cast<size_t>(width) * channels);
            status = Ok;
            for (uint32_t y = 0; status == Ok && y < height; ++y) {
                if (TIFFReadScanline(tiff, row.data(), y, 0) != 1) {
                    status = UnknownImageFormat;
                    break;
                }
                BYTE* to = out.pixels.data() + static_cast<size_t>(y) * out.stride;
                for (uint32_t x = 0; x < width; ++x, to += channels) {
                    const BYTE* from = row.data() + static_cast<size_t>(x) * channels;
                    // TIFF stores R, G, B and the raster B, G, R: samples 10, 20, 30 are written
                    // as 30, 20, 10.
                    to[0] = from[2];
                    to[1] = from[1];
                    to[2] = from[0];
                    if (alpha) to[3] = from[3];
                }
            }
        } else {
            const bool premultiplied = alpha && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
            // Holds the whole image, one 32-bit word per pixel with no row padding, hence the
            // index y * width + x below.
            std::vector<uint32_t> abgr(static_cast<size_t>(width) * height);
            // Top-left orientation makes row 0 the top one; the plain RGBA call would start at the
            // bottom. The final 0 asks libtiff to carry on after a decoding error where it can.
            if (TIFFReadRGBAImageOriented(tiff, width, height, abgr.data(), ORIENTATION_TOPLEFT,
                                          0) == 1) {
                for (uint32_t y = 0; y < height; ++y) {
                    BYTE* to = out.pixels.data() + static_cast<size_t>(y) * out.stride;
                    for (uint32_t x = 0; x < width; ++x) {
                        const uint32_t p = abgr[static_cast<size_t>(y) * width + x];
                        const uint32_t a = TIFFGetA(p);
                        // Undoes the premultiplication with rounding: c = 100 and a = 128 give
                        // (25500 + 64) / 128 = 199. The cap handles results above 255, such as 259
                        // for c = 130. Zero alpha skips the division and keeps c.
                        auto channel = [&](uint32_t c) {
                            return static_cast<BYTE>(
                                premultiplied && a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a)
                                                   : c);
                        };
                        *to++ = channel(TIFFGetB(p));
                        *to++ = channel(TIFFGetG(p));
                        *to++ = channel(TIFFGetR(p));
                        if (alpha) *to++ = static_cast<BYTE>(a);
                    }
                }
                status = Ok;
            }
        }
    }
    TIFFClose(tiff);
    // Drops rows read before a failure, so a partial picture is not left in out.
    if (status != Ok) out.pixels.clear();
    return status;
}

}  // namespace Gdiplus::Codecs
