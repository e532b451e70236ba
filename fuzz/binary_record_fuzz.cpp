// Binary records come from files: counts and strings read from any bytes must stay inside them
// and cost no more memory than the bytes that are there.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/binary_io.h"
#include "foundation/streams/mem_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WexoUtils::Serialization::StreamIO io(WexoUtils::MemStream::CreateFromCopy(data, size));
    WexoUtils::Serialization::BufferedReader reader(&io);
    WexoPlatform::WexoStringT<wchar_t> text;
    // Strings between short fixed fields, as record readers take them, until the input fails.
    for (unsigned i = 0; reader.IsGood(); ++i) {
        if (i % 2 == 0) {
            reader.ReadString(text);
        } else {
            uint8_t field[4];
            reader.Read(field, 1 + i % 4);
        }
        if (io.GetPosition() > size || static_cast<size_t>(text.GetLength()) > size / 2)
            __builtin_trap();
    }
    return 0;
}
