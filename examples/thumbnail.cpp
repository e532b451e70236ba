// Draws a 256x256 thumbnail and saves it as PNG and JPEG, then reads both back.
#include <cstdio>
#include <fstream>
#include <vector>

#include "foundation/imaging/image.h"
#include "foundation/imaging/image_save.h"
#include "foundation/streams/mem_stream.h"

int main() {
    Gdiplus::Bitmap thumbnail(256, 256, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int dx = x - 128, dy = y - 128;
            // Squared distances avoid a square root. The edge itself is left out: at x = 217, y =
            // 128 the sum is 7921, below 8100, while x = 218 gives exactly 8100 and is background.
            const bool disc = dx * dx + dy * dy < 90 * 90;
            // The background is opaque, with red growing along x, green along y and blue fixed, so
            // the pixel at (255, 0) is 0xFFFF0080.
            const Gdiplus::ARGB color =
                disc ? 0xFFE04020u
                     : (0xFF000000u | Gdiplus::ARGB(x) << 16 | Gdiplus::ARGB(y) << 8 | 0x80);
            thumbnail.SetPixel(x, y, color);
        }
    struct Output {
        const wchar_t* mime;
        const char* file;
    } outputs[] = {{L"image/png", "thumbnail.png"}, {L"image/jpeg", "thumbnail.jpg"}};
    for (const Output& o : outputs) {
        // Declared inside the loop so that each format starts with an empty buffer.
        std::vector<unsigned char> bytes;
        if (!WexoUtils::SaveImageToStream(&thumbnail, o.mime,
                                          WexoUtils::MemStream::CreateOnVector(&bytes))) {
            std::fprintf(stderr, "saving %s failed\n", o.file);
            return 1;
        }
        // The temporary stream is flushed and closed at the end of this statement.
        std::ofstream(o.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Decodes the bytes in memory and not the file. The check covers the size alone, since
        // JPEG is lossy and its pixels need not come back equal.
        Gdiplus::Bitmap back(bytes.data(), bytes.size());
        std::printf("%s: %zu bytes, reads back as %ux%u\n", o.file, bytes.size(), back.GetWidth(),
                    back.GetHeight());
        if (back.GetWidth() != 256 || back.GetHeight() != 256) return 1;
    }
    return 0;
}
