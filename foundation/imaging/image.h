// Bitmap images in memory and their encoders and decoders (PNG, JPEG, BMP, TIFF, GIF), chosen by
// class id the way the suite's imaging layer offers them. Embedded colour profiles (ICC) are not
// applied: decoders hand out the samples as stored, CMYK included.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/export.h"
#include "platform/win/com.h"
#include "platform/win/guid.h"
#include "platform/win/types.h"

namespace Gdiplus {

enum Status : int32_t {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
};

using PixelFormat = int32_t;
// Memory layout per pixel: 24bppRGB is B, G, R; 32bppRGB and 32bppARGB are B, G, R, A (or
// unused); 32bppCMYK is C, M, Y, K, 0 meaning no ink.
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppCMYK = 0x0000200F;
// Set in every format that carries alpha.
constexpr PixelFormat PixelFormatAlpha = 0x00040000;

using ARGB = uint32_t;

struct Rect {
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
};

constexpr ULONG EncoderParameterValueTypeLong = 4;

struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void* Value;
};

struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];
};

// The quality parameter of the JPEG encoder: one long, 0 to 100.
constexpr GUID EncoderQuality = {
    0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
};

WEXO_EXPORT extern const CLSID BmpEncoderClsid;
WEXO_EXPORT extern const CLSID JpegEncoderClsid;
WEXO_EXPORT extern const CLSID GifEncoderClsid;
WEXO_EXPORT extern const CLSID TiffEncoderClsid;
WEXO_EXPORT extern const CLSID PngEncoderClsid;

// An image held in memory, rows padded to 4 bytes. Every call keeps its last failure in the
// last status.
class WEXO_EXPORT Image {
public:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    UINT GetWidth() const { return width_; }
    UINT GetHeight() const { return height_; }
    PixelFormat GetPixelFormat() const { return format_; }
    INT GetStride() const { return stride_; }
    const BYTE* GetPixels() const { return pixels_.data(); }
    BYTE* GetPixels() { return pixels_.data(); }
    // The last failure of a call on this image, Ok when none has failed.
    Status GetLastStatus() const { return lastStatus_; }

    Image* Clone() const;
    // Encodes with the encoder of the class id; the bytes are appended to out only on success.
    Status Save(std::vector<BYTE>& out, const CLSID* encoder,
                const EncoderParameters* params) const;
    // Encodes first and then writes the whole file, so a failed encoding writes nothing.
    Status Save(IStream* stream, const CLSID* encoder, const EncoderParameters* params) const;

protected:
    Image() = default;
    Status SetStatus(Status status) const;
    // Makes a zeroed image; InvalidParameter or OutOfMemory leave it empty.
    Status Allocate(INT width, INT height, PixelFormat format);

    UINT width_ = 0;
    UINT height_ = 0;
    PixelFormat format_ = PixelFormat32bppARGB;
    INT stride_ = 0;
    std::vector<BYTE> pixels_;
    mutable Status lastStatus_ = Ok;
};

class WEXO_EXPORT Bitmap : public Image {
public:
    // A zeroed (transparent black) image.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // A copy of the given rows.
    Bitmap(INT width, INT height, INT stride, PixelFormat format, const BYTE* scan0);
    // Decodes PNG, JPEG, BMP, TIFF or GIF bytes; undecodable bytes leave an empty image whose last
    // status is not Ok. CMYK JPEG and TIFF files decode as 32bppCMYK.
    Bitmap(const BYTE* data, size_t size);
    // Encoded images longer than this are refused (OutOfMemory) rather than read.
    static constexpr size_t kMaxStreamBytes = (size_t{1} << 28) + (size_t{1} << 20);

    // Decodes what the stream holds from its current position to its end.
    explicit Bitmap(IStream* stream);

    // A copy of an area converted to the format; null (and the status kept) on failure.
    Bitmap* Clone(const Rect& rect, PixelFormat format) const;
    Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format) const;

    // CMYK pixels are converted from and to RGB without a colour profile.
    Status GetPixel(INT x, INT y, ARGB* color) const;
    Status SetPixel(INT x, INT y, ARGB color);

private:
    Bitmap() = default;
};

WEXO_EXPORT Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
// Fills the array of numEncoders entries; size must be what GetImageEncodersSize answered.
WEXO_EXPORT Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

// The replaceable encoding stage behind Image::Save; while none is set the built-in encoders run.
class WEXO_EXPORT IEncoderHook {
public:
    virtual ~IEncoderHook() = default;
    virtual Status Encode(const Image& image, const CLSID& encoder, const EncoderParameters* params,
                          std::vector<BYTE>& out) = 0;
};

// Installs a hook (null restores the built-in encoders) and answers the previous one.
WEXO_EXPORT IEncoderHook* SetEncoderHook(IEncoderHook* hook);
// The built-in encoders, for hooks that pass calls on.
WEXO_EXPORT Status EncodeImage(const Image& image, const CLSID& encoder,
                               const EncoderParameters* params, std::vector<BYTE>& out);
// Encodes the image as its 24-bit copy (Clone to PixelFormat24bppRGB) would encode, appending
// only on success. The built-in JPEG encoder reads 32-bit rows in place and makes no copy; a
// hook and every other encoder are handed the copy.
WEXO_EXPORT Status EncodeAs24BitCopy(const Bitmap& image, const CLSID& encoder,
                                     const EncoderParameters* params, std::vector<BYTE>& out);

}  // namespace Gdiplus
