/*
 * Checks saving by MIME type from the lookup through the 24-bit retry to the stream. Most
 * observations come from an encoder hook that sits behind Image::Save: it notes the format and
 * parameters of each call and still lets the built-in encoders produce real bytes. The hook is a
 * single global slot, so a test that installs one puts the previous one back before it ends, in
 * reverse order of installation.
 */
#include "foundation/imaging/image_save.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/mem_stream.h"

namespace WexoUtils {
namespace {

using namespace Gdiplus;

// Records every encoder call and passes it on to the built-in encoders.
class RecordingEncoder final : public IEncoderHook {
public:
    struct Call {
        CLSID encoder;
        PixelFormat format;
        bool hasParams;
        UINT count;
        GUID guid;
        ULONG type;
        LONG value;
    };
    // Installed for exactly the lifetime of the object. Since the destructor puts back what was
    // there before, recorders must be destroyed in the reverse order of their creation.
    RecordingEncoder() : previous_(SetEncoderHook(this)) {}
    ~RecordingEncoder() { SetEncoderHook(previous_); }

    Status Encode(const Image& image, const CLSID& encoder, const EncoderParameters* params,
                  std::vector<BYTE>& out) override {
        // The parameter fields stay zero when the caller passes none, so hasParams tells a missing
        // parameter from a zero one.
        Call call{encoder, image.GetPixelFormat(), params != nullptr, 0, {}, 0, 0};
        if (params) {
            call.count = params->Count;
            call.guid = params->Parameter[0].Guid;
            call.type = params->Parameter[0].Type;
            call.value = *static_cast<const LONG*>(params->Parameter[0].Value);
        }
        calls.push_back(call);
        // Calls the built-in encoders directly; going through image.Save would enter this hook
        // again.
        return EncodeImage(image, encoder, params, out);
    }

    std::vector<Call> calls;

private:
    IEncoderHook* previous_;
};

// "image/pn" and "image/pngx" miss "image/png" by one character at either end, so a lookup that
// compared only a common prefix would fail here.
TEST(SaveImage, FindsEncodersByMimeTypeIgnoringCase) {
    struct Case {
        const wchar_t* mime;
        const CLSID* expected;
    } cases[] = {{L"image/png", &PngEncoderClsid},
                 {L"IMAGE/JPEG", &JpegEncoderClsid},
                 {L"image/bmp", &BmpEncoderClsid},
                 {L"Image/Tiff", &TiffEncoderClsid},
                 {L"image/gif", &GifEncoderClsid},
                 {L"image/x-none", nullptr},
                 {L"image/pn", nullptr},
                 {L"image/pngx", nullptr},
                 {L"", nullptr}};
    for (const Case& c : cases) {
        CLSID clsid{};
        EXPECT_EQ(GetEncoderClsid(c.mime, clsid), c.expected != nullptr) << c.mime;
        if (c.expected) {
            EXPECT_EQ(clsid, *c.expected) << c.mime;
        }
    }
}

TEST(SaveImage, OnlyTheExactJpegSpellingPassesQuality95) {
    Bitmap bitmap(16, 16, PixelFormat24bppRGB);
    struct Case {
        const wchar_t* mime;
        const CLSID* encoder;
        bool quality;
    } cases[] = {{L"image/jpeg", &JpegEncoderClsid, true},
                 {L"IMAGE/JPEG", &JpegEncoderClsid, false},
                 {L"image/png", &PngEncoderClsid, false}};
    for (const Case& c : cases) {
        // A new recorder for each case, so that calls starts empty and the count below covers one
        // save.
        RecordingEncoder recorder;
        std::vector<BYTE> out;
        ASSERT_TRUE(details::SaveImageToBuffer(&bitmap, c.mime, out)) << c.mime;
        EXPECT_FALSE(out.empty());
        // One call means the first attempt succeeded and no 24-bit retry took place.
        ASSERT_EQ(recorder.calls.size(), 1u);
        const auto& call = recorder.calls[0];
        EXPECT_EQ(call.encoder, *c.encoder);
        EXPECT_EQ(call.hasParams, c.quality) << c.mime;
        if (c.quality) {
            EXPECT_EQ(call.count, 1u);
            EXPECT_EQ(call.guid, EncoderQuality);
            EXPECT_EQ(call.type, 4u);
            EXPECT_EQ(call.value, 95);
        }
    }
}

// Both refusals come before any encoding, which is why the recorder sees no call at all.
TEST(SaveImage, UnknownMimeTypeWritesNothing) {
    RecordingEncoder recorder;
    Bitmap bitmap(4, 4);
    std::vector<BYTE> out;
    EXPECT_FALSE(details::SaveImageToBuffer(&bitmap, L"image/x-none", out));
    EXPECT_FALSE(details::SaveImageToBuffer(nullptr, L"image/png", out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(SaveImage, A32BitImageTheEncoderRefusesIsSavedAsA24BitCopy) {
    RecordingEncoder recorder;
    Bitmap bitmap(20, 10, PixelFormat32bppARGB);
    bitmap.SetPixel(3, 4, 0xFF336699);
    std::vector<BYTE> out;
    ASSERT_TRUE(details::SaveImageToBuffer(&bitmap, L"image/jpeg", out));
    // The JPEG encoder refuses the 32-bit image, then the hook is handed the 24-bit copy. The
    // quality must travel with the second call too.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].format, PixelFormat32bppARGB);
    EXPECT_EQ(recorder.calls[1].format, PixelFormat24bppRGB);
    EXPECT_EQ(recorder.calls[1].value, 95);
    Bitmap decoded(out.data(), out.size());
    EXPECT_EQ(decoded.GetLastStatus(), Ok);
    EXPECT_EQ(decoded.GetWidth(), 20u);

    // A 24-bit image that fails is not retried.
    class Refusing final : public IEncoderHook {
    public:
        Status Encode(const Image&, const CLSID&, const EncoderParameters*,
                      std::vector<BYTE>&) override {
            ++calls;
            return GenericError;
        }
        int calls = 0;
    } refusing;
    // Takes the place of the recorder, which is still alive; previous is that recorder and has to
    // be back in the slot before its destructor runs.
    IEncoderHook* previous = SetEncoderHook(&refusing);
    Bitmap rgb(4, 4, PixelFormat24bppRGB);
    std::vector<BYTE> nothing;
    EXPECT_FALSE(details::SaveImageToBuffer(&rgb, L"image/png", nothing));
    EXPECT_EQ(refusing.calls, 1);
    // The hook's own status ends up as the last status of the image, unchanged.
    EXPECT_EQ(rgb.GetLastStatus(), GenericError);
    SetEncoderHook(previous);
    EXPECT_TRUE(nothing.empty());
}

TEST(SaveImage, The24BitRetryGivesTheSameBytesWithoutMakingTheCopy) {
    // A hook sees (and so forces) the 24-bit copy; without one the JPEG encoder reads the 32-bit
    // rows in place. Both must write the same file, whatever the alpha and the fourth byte hold.
    for (PixelFormat format : {PixelFormat32bppARGB, PixelFormat32bppRGB}) {
        Bitmap bitmap(37, 19, format);  // odd width: padded rows
        // Red reaches 216 and green 234, so neither spills into its neighbour. The alpha term
        // reaches 36 * 7 + 18 = 270, and the shift by 24 drops its overflow, leaving 14.
        for (INT y = 0; y < 19; ++y)
            for (INT x = 0; x < 37; ++x)
                bitmap.SetPixel(x, y,
                                static_cast<ARGB>(x * 7 + y) << 24 |
                                    static_cast<ARGB>(x * 6) << 16 |
                                    static_cast<ARGB>(y * 13) << 8 | static_cast<ARGB>(x ^ y));
        // Writes the fourth byte of the first pixel in each row directly, so the unused byte of
        // 32bppRGB also holds varying values.
        for (INT y = 0; y < 19; ++y)
            bitmap.GetPixels()[y * bitmap.GetStride() + 3] = static_cast<BYTE>(y);
        std::vector<BYTE> direct, copied;
        // No recorder is alive here, so this save takes the path that reads the rows in place.
        ASSERT_TRUE(details::SaveImageToBuffer(&bitmap, L"image/jpeg", direct));
        {
            RecordingEncoder recorder;
            ASSERT_TRUE(details::SaveImageToBuffer(&bitmap, L"image/jpeg", copied));
            ASSERT_EQ(recorder.calls.size(), 2u);
            EXPECT_EQ(recorder.calls[1].format, PixelFormat24bppRGB);
        }
        EXPECT_EQ(direct, copied) << std::hex << format;
    }
}

TEST(SaveImage, ToAStream) {
    Bitmap bitmap(12, 8, PixelFormat32bppARGB);
    // Half-transparent red: had the image gone through a 24-bit copy, the alpha 0x80 would not
    // come back.
    bitmap.SetPixel(1, 1, 0x80FF0000);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(SaveImageToStream(&bitmap, L"image/png", MemStream::CreateOnVector(&bytes)));
    Bitmap decoded(bytes.data(), bytes.size());
    ARGB pixel = 0;
    decoded.GetPixel(1, 1, &pixel);
    EXPECT_EQ(pixel, 0x80FF0000u);

    // An empty stream is turned down before the image is encoded.
    EXPECT_FALSE(SaveImageToStream(&bitmap, L"image/png", Stream()));
    std::vector<unsigned char> none;
    EXPECT_FALSE(SaveImageToStream(&bitmap, L"image/x-none", MemStream::CreateOnVector(&none)));
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace WexoUtils
