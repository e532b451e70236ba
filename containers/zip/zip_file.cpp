#include "containers/zip/zip_file.h"

namespace {

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

}  // namespace

bool ZipFile::IsSameEntryName(String a, String b) {
    const int32_t length = a.GetLength();
    if (length != b.GetLength()) return false;
    for (int32_t i = 0; i < length; ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

std::wstring ZipFile::FoldEntryName(const wchar_t* name, size_t length) {
    std::wstring key(name, length);
    for (wchar_t& c : key) c = FoldAscii(c);
    return key;
}

bool ZipFile::WriteUInt64(WexoUtils::Stream& stream, uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return stream.Write(bytes, sizeof bytes);
}
