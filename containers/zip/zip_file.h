// The handle of one zip file. For now the statics that the archive records use: the rule that
// makes two entry names the same, and the 8-byte writer of zip64 values.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"

class ZipFile {
public:
    using String = WexoPlatform::WexoStringT<wchar_t>;

    // The same length and equal but for the case of ASCII letters.
    static bool IsSameEntryName(String a, String b);
    // The key under which IsSameEntryName-equal names meet: ASCII letters lower-cased.
    static std::wstring FoldEntryName(const wchar_t* name, size_t length);
    // Exactly 8 little-endian bytes at the stream's position; false otherwise.
    static bool WriteUInt64(WexoUtils::Stream& stream, uint64_t value);
};
