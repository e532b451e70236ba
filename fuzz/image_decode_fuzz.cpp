// Image decoding of arbitrary bytes; a decoded image must encode again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/imaging/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Gdiplus::Bitmap bitmap(data, size);
    if (bitmap.GetLastStatus() == Gdiplus::Ok) {
        std::vector<BYTE> out;
        if (bitmap.Save(out, &Gdiplus::BmpEncoderClsid, nullptr) != Gdiplus::Ok) __builtin_trap();
    }
    return 0;
}
