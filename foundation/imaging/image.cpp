/*
 * Keeps images as one padded pixel buffer and moves them between memory, streams and encoded
 * files. The Bitmap constructors allocate or decode into a raster whose fields the image takes
 * over, and the pixel methods and Clone work on that buffer. Save goes through the installed
 * encoder hook or, without one, to EncodeImage, which picks the codec by class id. A width of 0
 * marks an image without pixels, and image methods keep their failures in lastStatus_, which is
 * how a constructor or a null result is explained.
 */
#include "foundation/imaging/image.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/imaging/codecs.h"

namespace Gdiplus {

const CLSID BmpEncoderClsid = {
    0x6f1b2a60, 0x3c0e, 0x4b8e, {0x9a, 0x41, 0x2e, 0x57, 0x0b, 0x6d, 0x11, 0x01}};
const CLSID JpegEncoderClsid = {
    0x6f1b2a60, 0x3c0e, 0x4b8e, {0x9a, 0x41, 0x2e, 0x57, 0x0b, 0x6d, 0x11, 0x02}};
const CLSID GifEncoderClsid = {
    0x6f1b2a60, 0x3c0e, 0x4b8e, {0x9a, 0x41, 0x2e, 0x57, 0x0b, 0x6d, 0x11, 0x03}};
const CLSID TiffEncoderClsid = {
    0x6f1b2a60, 0x3c0e, 0x4b8e, {0x9a, 0x41, 0x2e, 0x57, 0x0b, 0x6d, 0x11, 0x04}};
const CLSID PngEncoderClsid = {
    0x6f1b2a60, 0x3c0e, 0x4b8e, {0x9a, 0x41, 0x2e, 0x57, 0x0b, 0x6d, 0x11, 0x05}};

namespace {

// Shared by all images and threads; null means that EncodeImage does the work.
std::atomic<IEncoderHook*> g_encoderHook{nullptr};

struct EncoderEntry {
    const CLSID* clsid;
    const WCHAR* name;
    const WCHAR* description;
    const WCHAR* extensions;
    const WCHAR* mimeType;
};

// GetImageEncoders lists this table in order; EncodeImage matches the ids on its own, so a new
// codec must be added in both.
const EncoderEntry kEncoders[] = {
    {&BmpEncoderClsid, L"Built-in BMP Codec", L"BMP", L"*.BMP;*.DIB;*.RLE", L"image/bmp"},
    {&JpegEncoderClsid, L"Built-in JPEG Codec", L"JPEG", L"*.JPG;*.JPEG;*.JPE;*.JFIF",
     L"image/jpeg"},
    {&GifEncoderClsid, L"Built-in GIF Codec", L"GIF", L"*.GIF", L"image/gif"},
    {&TiffEncoderClsid, L"Built-in TIFF Codec", L"TIFF", L"*.TIF;*.TIFF", L"image/tiff"},
    {&PngEncoderClsid, L"Built-in PNG Codec", L"PNG", L"*.PNG", L"image/png"},
};
constexpr UINT kEncoderCount = sizeof(kEncoders) / sizeof(kEncoders[0]);

// The quality of a JPEG encoder call: the last valid quality parameter, else the default.
int JpegQuality(const EncoderParameters* params) {
    int quality = 75;
    if (!params) return quality;
    // The loop runs to the end, so a later valid value wins and an invalid one changes nothing: 80
    // followed by 150 gives 80.
    for (UINT i = 0; i < params->Count; ++i) {
        const EncoderParameter& p = params->Parameter[i];
        if (p.Guid == EncoderQuality && p.Type == EncoderParameterValueTypeLong &&
            p.NumberOfValues >= 1 && p.Value) {
            LONG value = *static_cast<const LONG*>(p.Value);
            if (value >= 0 && value <= 100) quality = value;
        }
    }
    return quality;
}

}  // namespace

namespace Codecs {

INT StrideFor(UINT width, PixelFormat format) {
    uint64_t bytes = static_cast<uint64_t>(width) * (format == PixelFormat24bppRGB ? 3 : 4);
    // Rounds up to a multiple of 4: width 5 at 3 bytes gives 15 and then 16.
    return static_cast<INT>((bytes + 3) & ~static_cast<uint64_t>(3));
}

bool HasAlpha(PixelFormat format) { return (format & PixelFormatAlpha) != 0; }

bool Allocate(Raster& raster, UINT width, UINT height, PixelFormat format) {
    // Both sides are bounded as well as their product: 8192 x 8192 is exactly kMaxPixels and
    // passes, while 65536 x 65536 passes the side limits but not this one.
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension ||
        static_cast<uint64_t>(width) * height > kMaxPixels)
        return false;
    if (format != PixelFormat24bppRGB && format != PixelFormat32bppRGB &&
        format != PixelFormat32bppARGB && format != PixelFormat32bppCMYK)
        return false;
    raster.width = width;
    raster.height = height;
    raster.format = format;
    raster.stride = StrideFor(width, format);
    raster.pixels.assign(static_cast<size_t>(raster.stride) * height, 0);
    return true;
}

void ReadRow(const Image& image, UINT y, bool withAlpha, BYTE* out) {
    const BYTE* row = image.GetPixels() + static_cast<size_t>(y) * image.GetStride();
    const PixelFormat format = image.GetPixelFormat();
    const int step = BytesPerPixel(format);
    // CMYK bytes are inks, so each pixel is converted to RGB first; with no alpha of its own it
    // gets 0xFF.
    if (format == PixelFormat32bppCMYK) {
        for (UINT x = 0; x < image.GetWidth(); ++x, row += step) {
            const ARGB color = PixelToArgb(row, format);
            *out++ = static_cast<BYTE>(color >> 16);
            *out++ = static_cast<BYTE>(color >> 8);
            *out++ = static_cast<BYTE>(color);
            if (withAlpha) *out++ = 0xFF;
        }
        return;
    }
    for (UINT x = 0; x < image.GetWidth(); ++x, row += step) {
        *out++ = row[2];
        *out++ = row[1];
        *out++ = row[0];
        if (withAlpha) *out++ = format == PixelFormat32bppARGB ? row[3] : 0xFF;
    }
}

}  // namespace Codecs

Image::~Image() = default;

Status Image::SetStatus(Status status) const {
    // Ok is returned but not stored, so a success does not clear an earlier failure.
    if (status != Ok) lastStatus_ = status;
    return status;
}

Status Image::Allocate(INT width, INT height, PixelFormat format) {
    // The local raster takes the new size first, so a refused size or format leaves the image as
    // it was.
    Codecs::Raster raster;
    if (width <= 0 || height <= 0 ||
        !Codecs::Allocate(raster, static_cast<UINT>(width), static_cast<UINT>(height), format))
        return SetStatus(InvalidParameter);
    width_ = raster.width;
    height_ = raster.height;
    format_ = raster.format;
    stride_ = raster.stride;
    pixels_ = std::move(raster.pixels);
    return Ok;
}

Image* Image::Clone() const {
    // The 1 x 1 bitmap serves just to get an object; its size, stride and pixels are then
    // replaced, which also lets an empty image be cloned. The caller owns the result.
    auto* copy = new (std::nothrow) Bitmap(1, 1, format_);
    if (!copy) {
        SetStatus(OutOfMemory);
        return nullptr;
    }
    copy->width_ = width_;
    copy->height_ = height_;
    copy->stride_ = stride_;
    copy->pixels_ = pixels_;
    copy->lastStatus_ = Ok;
    return copy;
}

Status Image::Save(std::vector<BYTE>& out, const CLSID* encoder,
                   const EncoderParameters* params) const {
    if (!encoder) return SetStatus(InvalidParameter);
    if (width_ == 0) return SetStatus(WrongState);
    // Encoding into a local vector leaves out untouched when the encoder fails.
    std::vector<BYTE> bytes;
    // The hook replaces the built-in encoding entirely. It can call EncodeImage itself without
    // coming back here, as that function does not look at the hook.
    IEncoderHook* hook = g_encoderHook.load(std::memory_order_acquire);
    Status status = hook ? hook->Encode(*this, *encoder, params, bytes)
                         : EncodeImage(*this, *encoder, params, bytes);
    if (status != Ok) return SetStatus(status);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return Ok;
}

Status Image::Save(IStream* stream, const CLSID* encoder, const EncoderParameters* params) const {
    if (!stream) return SetStatus(InvalidParameter);
    std::vector<BYTE> bytes;
    if (Status status = Save(bytes, encoder, params); status != Ok) return status;
    size_t done = 0;
    while (done < bytes.size()) {
        // Write takes a 32-bit count, so long data goes out in chunks of at most 1 GiB.
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30));
        ULONG written = 0;
        // A write that succeeds with 0 bytes is a failure too, or the loop would never end.
        if (FAILED(stream->Write(bytes.data() + done, chunk, &written)) || written == 0)
            return SetStatus(Win32Error);
        done += written;
    }
    return Ok;
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) { Allocate(width, height, format); }

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, const BYTE* scan0) {
    if (Allocate(width, height, format) != Ok) return;
    const size_t rowBytes = static_cast<size_t>(width) * (format == PixelFormat24bppRGB ? 3 : 4);
    // The stride may be negative, so its magnitude is compared with the row size. It is widened to
    // 64 bits before the negation, since the lowest INT has no positive counterpart.
    if (!scan0 || (stride >= 0 ? static_cast<size_t>(stride)
                               : static_cast<size_t>(-static_cast<int64_t>(stride))) < rowBytes) {
        // Allocate has already set a size, so it is undone to leave an empty image.
        width_ = height_ = 0;
        stride_ = 0;
        pixels_.clear();
        SetStatus(InvalidParameter);
        return;
    }
    // scan0 is the first row in either direction: with stride -16, row 2 is read 32 bytes before
    // it.
    for (INT y = 0; y < height; ++y)
        std::memcpy(pixels_.data() + static_cast<size_t>(y) * stride_,
                    scan0 + static_cast<ptrdiff_t>(y) * stride, rowBytes);
}

Bitmap::Bitmap(const BYTE* data, size_t size) {
    using namespace Codecs;
    Raster raster;
    Status status = UnknownImageFormat;
    if (data && size > 0) {
        // The signature in the data picks the decoder; input that matches none keeps
        // UnknownImageFormat.
        if (IsPng(data, size))
            status = DecodePng(data, size, raster);
        else if (IsJpeg(data, size))
            status = DecodeJpeg(data, size, raster);
        else if (IsGif(data, size))
            status = DecodeGif(data, size, raster);
        else if (IsTiff(data, size))
            status = DecodeTiff(data, size, raster);
        else if (IsBmp(data, size))
            status = DecodeBmp(data, size, raster);
    }
    if (status != Ok) {
        SetStatus(status);
        return;
    }
    width_ = raster.width;
    height_ = raster.height;
    format_ = raster.format;
    stride_ = raster.stride;
    pixels_ = std::move(raster.pixels);
}

Bitmap::Bitmap(IStream* stream) {
    // Bounded like the decoders: a stream longer than any image we would decode is refused,
    // before a byte is read when its record says so, else once that many bytes have come.
    constexpr size_t kMaxBytes = kMaxStreamBytes;
    static_assert(kMaxBytes >= static_cast<size_t>(Codecs::kMaxPixels) * 4);
    std::vector<BYTE> bytes;
    Status status = stream ? Ok : InvalidParameter;
    STATSTG stat{};
    ULARGE_INTEGER at{};
    // What counts is the bytes after the current position. The first comparison guards the
    // unsigned subtraction against wrapping when the position is past the end. If Stat or Seek
    // fails, the loop below still applies the limit.
    if (stream && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
        SUCCEEDED(stream->Seek(MakeLargeInteger(0), STREAM_SEEK_CUR, &at)) &&
        stat.cbSize.QuadPart > at.QuadPart && stat.cbSize.QuadPart - at.QuadPart > kMaxBytes) {
        status = OutOfMemory;
    }
    while (status == Ok) {
        const size_t at = bytes.size();
        if (at >= kMaxBytes) {
            status = OutOfMemory;
            break;
        }
        // The buffer grows by a full block before the read and is cut back to what arrived, so
        // short reads leave no gap.
        bytes.resize(at + 65536);
        ULONG read = 0;
        const HRESULT hr = stream->Read(bytes.data() + at, 65536, &read);
        bytes.resize(at + (FAILED(hr) ? 0 : read));
        if (FAILED(hr)) status = Win32Error;
        if (FAILED(hr) || read == 0) break;
    }
    if (status != Ok) {
        SetStatus(status);
        return;
    }
    Bitmap decoded(bytes.data(), bytes.size());
    width_ = decoded.width_;
    height_ = decoded.height_;
    format_ = decoded.format_;
    stride_ = decoded.stride_;
    pixels_ = std::move(decoded.pixels_);
    SetStatus(decoded.lastStatus_);
}

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const {
    return Clone(rect.X, rect.Y, rect.Width, rect.Height, format);
}

Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) const {
    // The sums are made in 64 bits, as x + width could overflow INT and then slip through the
    // test.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 ||
        static_cast<int64_t>(x) + width > static_cast<int64_t>(width_) ||
        static_cast<int64_t>(y) + height > static_cast<int64_t>(height_)) {
        SetStatus(InvalidParameter);
        return nullptr;
    }
    auto* copy = new (std::nothrow) Bitmap(width, height, format);
    if (!copy) {
        SetStatus(OutOfMemory);
        return nullptr;
    }
    if (copy->GetLastStatus() != Ok) {
        SetStatus(copy->GetLastStatus());
        delete copy;
        return nullptr;
    }
    const int fromStep = Codecs::BytesPerPixel(format_);
    const int toStep = Codecs::BytesPerPixel(format);
    const bool cmyk = format_ == PixelFormat32bppCMYK || format == PixelFormat32bppCMYK;
    for (INT row = 0; row < height; ++row) {
        const BYTE* from = pixels_.data() + static_cast<size_t>(y + row) * stride_ +
                           static_cast<size_t>(x) * fromStep;
        BYTE* to = copy->pixels_.data() + static_cast<size_t>(row) * copy->stride_;
        // Between CMYK and RGB each pixel goes through ARGB. CMYK to CMYK takes the byte loop
        // below, so ink values stay exact instead of being recomputed.
        if (cmyk && format_ != format) {
            for (INT col = 0; col < width; ++col, from += fromStep, to += toStep)
                Codecs::ArgbToPixel(Codecs::PixelToArgb(from, format_), format, to);
            continue;
        }
        for (INT col = 0; col < width; ++col, from += fromStep, to += toStep) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            // The fourth byte is copied when it is alpha or, from CMYK to CMYK, black; other
            // sources give 0xFF.
            if (toStep == 4)
                to[3] = format_ == PixelFormat32bppARGB || cmyk ? from[3] : static_cast<BYTE>(0xFF);
        }
    }
    return copy;
}

Status Bitmap::GetPixel(INT x, INT y, ARGB* color) const {
    // width_ is 0 in an empty image, so every coordinate is refused before pixels_ is touched.
    if (!color || x < 0 || y < 0 || static_cast<UINT>(x) >= width_ ||
        static_cast<UINT>(y) >= height_)
        return SetStatus(InvalidParameter);
    *color = Codecs::PixelToArgb(pixels_.data() + static_cast<size_t>(y) * stride_ +
                                     static_cast<size_t>(x) * Codecs::BytesPerPixel(format_),
                                 format_);
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, ARGB color) {
    if (x < 0 || y < 0 || static_cast<UINT>(x) >= width_ || static_cast<UINT>(y) >= height_)
        return SetStatus(InvalidParameter);
    // The alpha of color is kept in PixelFormat32bppARGB alone; pixels of the other formats read
    // back as opaque.
    Codecs::ArgbToPixel(color, format_,
                        pixels_.data() + static_cast<size_t>(y) * stride_ +
                            static_cast<size_t>(x) * Codecs::BytesPerPixel(format_));
    return Ok;
}

Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
    if (!numEncoders || !size) return InvalidParameter;
    *numEncoders = kEncoderCount;
    *size = kEncoderCount * sizeof(ImageCodecInfo);
    return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
    // The caller must pass back the exact numbers from GetImageEncodersSize; a larger buffer is
    // refused as well.
    if (!encoders || numEncoders != kEncoderCount || size != kEncoderCount * sizeof(ImageCodecInfo))
        return InvalidParameter;
    for (UINT i = 0; i < kEncoderCount; ++i) {
        const EncoderEntry& e = kEncoders[i];
        encoders[i] = ImageCodecInfo{*e.clsid,     *e.clsid,   e.name, e.description,
                                     e.extensions, e.mimeType, 0,      1};
    }
    return Ok;
}

IEncoderHook* SetEncoderHook(IEncoderHook* hook) {
    // The previous hook is returned so that it can be put back. Hooks are not deleted here, and
    // one must outlive any Save that may have loaded it.
    return g_encoderHook.exchange(hook, std::memory_order_acq_rel);
}

Status EncodeImage(const Image& image, const CLSID& encoder, const EncoderParameters* params,
                   std::vector<BYTE>& out) {
    using namespace Codecs;
    if (image.GetWidth() == 0) return WrongState;
    if (encoder == PngEncoderClsid) return EncodePng(image, out);
    if (encoder == JpegEncoderClsid) return EncodeJpeg(image, JpegQuality(params), out);
    if (encoder == BmpEncoderClsid) return EncodeBmp(image, out);
    if (encoder == TiffEncoderClsid) return EncodeTiff(image, out);
    if (encoder == GifEncoderClsid) return EncodeGif(image, out);
    return FileNotFound;
}

Status EncodeAs24BitCopy(const Bitmap& image, const CLSID& encoder, const EncoderParameters* params,
                         std::vector<BYTE>& out) {
    const PixelFormat format = image.GetPixelFormat();
    // The short cut encodes without making the 24-bit copy. It is not taken with a hook, which
    // gets the copy as a real bitmap through Save, nor for an empty image, for which Clone reports
    // InvalidParameter.
    if (image.GetWidth() > 0 && encoder == JpegEncoderClsid &&
        (format == PixelFormat32bppRGB || format == PixelFormat32bppARGB) &&
        g_encoderHook.load(std::memory_order_acquire) == nullptr) {
        return Codecs::EncodeJpegAs24Bit(image, JpegQuality(params), out);
    }
    std::unique_ptr<Bitmap> copy(image.Clone(0, 0, static_cast<INT>(image.GetWidth()),
                                             static_cast<INT>(image.GetHeight()),
                                             PixelFormat24bppRGB));
    // Clone leaves its reason in the status of the source image.
    if (!copy) return image.GetLastStatus();
    return copy->Save(out, &encoder, params);
}

}  // namespace Gdiplus
