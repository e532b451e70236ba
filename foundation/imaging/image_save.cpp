/*
 * Saves an image under a MIME type: the text picks a class id from the encoder list, the image is
 * encoded into a byte vector, and a refusal leads to a second attempt through the 24-bit path with
 * the same class id and parameters. The stream entry point first runs that buffer path to its end
 * and only then writes.
 */
#include "foundation/imaging/image_save.h"

#include <cwchar>
#include <memory>

namespace WexoUtils {

namespace {

bool EqualsIgnoringAsciiCase(const wchar_t* a, const wchar_t* b) {
    auto fold = [](wchar_t c) {
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    };
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    // Equal only if both texts ended together: "image/pn" against "image/png" leaves a terminator
    // facing 'g'.
    return *a == *b;
}

Gdiplus::Status Save(const Gdiplus::Image& image, const CLSID& encoder,
                     const Gdiplus::EncoderParameters* params, std::vector<BYTE>& out) {
    return image.Save(out, &encoder, params);
}

}  // namespace

bool GetEncoderClsid(const wchar_t* mimeType, CLSID& clsid) {
    if (!mimeType) return false;
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || count == 0 || size == 0)
        return false;
    std::vector<BYTE> buffer(size, 0);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (encoders[i].MimeType && EqualsIgnoringAsciiCase(encoders[i].MimeType, mimeType)) {
            // Copied by value, so the result outlives the buffer.
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

bool SaveImageToStream(Gdiplus::Image* image, const wchar_t* mimeType, Stream stream) {
    if (!stream) return false;
    std::vector<BYTE> bytes;
    if (!details::SaveImageToBuffer(image, mimeType, bytes)) return false;
    return stream.Write(bytes.data(), bytes.size());
}

namespace details {

bool SaveImageToBuffer(Gdiplus::Image* image, const wchar_t* mimeType, std::vector<BYTE>& out) {
    CLSID encoder{};
    // A null MIME type is turned away here, before wcscmp below would read it.
    if (!image || !GetEncoderClsid(mimeType, encoder)) return false;
    LONG quality = 95;
    Gdiplus::EncoderParameters jpegParams{
        1, {{Gdiplus::EncoderQuality, 1, Gdiplus::EncoderParameterValueTypeLong, &quality}}};
    // Only this exact spelling carries the quality.
    const Gdiplus::EncoderParameters* params =
        std::wcscmp(mimeType, L"image/jpeg") == 0 ? &jpegParams : nullptr;
    if (Save(*image, encoder, params, out) == Gdiplus::Ok) return true;
    // A 24-bit copy of a 24-bit image would hand the encoder the same input again, so this failure
    // is final.
    if (image->GetPixelFormat() == Gdiplus::PixelFormat24bppRGB) return false;
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image);
    return bitmap && Gdiplus::EncodeAs24BitCopy(*bitmap, encoder, params, out) == Gdiplus::Ok;
}

}  // namespace details

}  // namespace WexoUtils
