// Text files come from outside: the reader must decode any bytes in every encoding kind, line by
// line and to the end. The first byte picks the encoding.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/mem_stream.h"
#include "foundation/text/text_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const wchar_t* const kEncodings[] = {L"UTF-8",    L"UTF-7",           L"UTF-16LE",
                                                L"UTF-16BE", L"Windows-1252",    L"ISO-8859-5",
                                                L"latin1",   L"no such encoding"};
    if (size == 0) return 0;
    const uint8_t select = data[0];
    const wchar_t* encoding = kEncodings[select % 8];
    WexoUtils::TextStreamReader reader(WexoUtils::MemStream::CreateFromCopy(data + 1, size - 1),
                                       encoding);
    // Some inputs are read line by line to the end, others partly and then in one pass.
    const int lines = select & 8 ? 1 << 30 : select >> 4;
    WexoPlatform::WexoStringT<wchar_t> line;
    size_t total = 0;
    for (int i = 0; i < lines && reader.ReadLine(line); ++i)
        total += static_cast<size_t>(line.GetLength());
    total += static_cast<size_t>(reader.ReadToEnd().GetLength());
    // No encoding yields more characters than there are bytes.
    if (total > size) __builtin_trap();
    return 0;
}
