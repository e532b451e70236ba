#include "foundation/core/guid.h"

#include <uuid/uuid.h>

#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"

namespace WexoUtils {

Guid Guid::Parse(const wchar_t* text) {
    Guid guid;
    guid.TryParse(text);
    return guid;
}

Guid Guid::ParseNarrow(const char* text) {
    return Parse(String::MultiByteToWide(text, -1, CP_ACP).GetString());
}

bool Guid::TryParse(const wchar_t* text) {
    *this = Guid();
    WexoPlatform::WexoStringW copy(text);
    if (!copy.IsEmpty() && (copy[0] == L'{' || copy[copy.GetLength() - 1] == L'}')) {
        copy.TrimRight(L"{}");
        copy.TrimLeft(L"{}");
    }
    if (copy.GetLength() != 36) return false;
    char narrow[37];
    for (int i = 0; i < 36; ++i) {
        const wchar_t c = copy[i];
        if (c <= 0 || c >= 0x80) return false;
        narrow[i] = static_cast<char>(c);
    }
    narrow[36] = 0;
    uuid_t bytes;
    if (uuid_parse(narrow, bytes) != 0) return false;
    // The text gives the first three fields as numbers, most significant digit first.
    Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
            bytes[3];
    Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) Data4[i] = bytes[8 + i];
    return true;
}

WexoPlatform::WexoStringW Guid::ToString() const {
    uuid_t bytes = {
        static_cast<unsigned char>(Data1 >> 24), static_cast<unsigned char>(Data1 >> 16),
        static_cast<unsigned char>(Data1 >> 8),  static_cast<unsigned char>(Data1),
        static_cast<unsigned char>(Data2 >> 8),  static_cast<unsigned char>(Data2),
        static_cast<unsigned char>(Data3 >> 8),  static_cast<unsigned char>(Data3)};
    for (int i = 0; i < 8; ++i) bytes[8 + i] = Data4[i];
    char text[37];
    uuid_unparse_lower(bytes, text);
    wchar_t wide[37];
    for (int i = 0; i < 37; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    return WexoPlatform::WexoStringW(wide, 36);
}

}  // namespace WexoUtils
