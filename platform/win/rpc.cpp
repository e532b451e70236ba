/*
 * Converts between the GUID structure, libuuid's 16 bytes and the text form. Creation and parsing
 * go through FromBytes, formatting goes through ToBytes, and UuidToStringW widens what UuidToText
 * writes.
 */
#include "platform/win/rpc.h"

#include <uuid/uuid.h>

#include <new>

namespace {

// libuuid keeps the 16 bytes in text order: the numeric fields most significant byte first.
void ToBytes(const UUID& uuid, uuid_t bytes) {
    // The shifts are 24, 16, 8 and 0, so 0x6B29FC40 becomes 6B 29 FC 40 whatever the machine's
    // byte order.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(uuid.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<unsigned char>(uuid.Data2 >> 8);
    bytes[5] = static_cast<unsigned char>(uuid.Data2);
    bytes[6] = static_cast<unsigned char>(uuid.Data3 >> 8);
    bytes[7] = static_cast<unsigned char>(uuid.Data3);
    for (int i = 0; i < 8; ++i) bytes[8 + i] = uuid.Data4[i];
}

// The inverse of ToBytes; both must keep the same field order or text would not round-trip.
UUID FromBytes(const uuid_t bytes) {
    UUID uuid{};
    uuid.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                 (uint32_t{bytes[2]} << 8) | bytes[3];
    uuid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    uuid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) uuid.Data4[i] = bytes[8 + i];
    return uuid;
}

constexpr int kTextLength = 36;

}  // namespace

RPC_STATUS UuidCreate(UUID* uuid) {
    uuid_t bytes;
    uuid_generate_random(bytes);
    *uuid = FromBytes(bytes);
    return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(const wchar_t* text, UUID* uuid) {
    if (!text) {
        *uuid = UUID{};
        return RPC_S_OK;
    }
    char narrow[kTextLength + 1];
    for (int i = 0; i < kTextLength; ++i) {
        // A terminator within the first 36 characters stops the loop here, so a short text is not
        // read past its end. Non-ASCII is refused before the narrowing cast could turn it into
        // another character.
        if (text[i] <= 0 || text[i] >= 0x80) return RPC_S_INVALID_STRING_UUID;
        narrow[i] = static_cast<char>(text[i]);
    }
    if (text[kTextLength] != 0) return RPC_S_INVALID_STRING_UUID;
    narrow[kTextLength] = 0;
    uuid_t bytes;
    // Parsing fills a local array, so a refused text leaves the caller's UUID unchanged.
    if (uuid_parse(narrow, bytes) != 0) return RPC_S_INVALID_STRING_UUID;
    *uuid = FromBytes(bytes);
    return RPC_S_OK;
}

void UuidToText(const UUID& uuid, char (&text)[37]) {
    static_assert(sizeof text == kTextLength + 1);
    uuid_t bytes;
    ToBytes(uuid, bytes);
    uuid_unparse_lower(bytes, text);
}

RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text) {
    char narrow[kTextLength + 1];
    UuidToText(*uuid, narrow);
    auto* wide = new (std::nothrow) wchar_t[kTextLength + 1];
    if (!wide) return RPC_S_OUT_OF_MEMORY;
    // The bound is inclusive so that the terminator is copied too.
    for (int i = 0; i <= kTextLength; ++i) wide[i] = static_cast<unsigned char>(narrow[i]);
    *text = wide;
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* text) {
    delete[] * text;
    *text = nullptr;
    return RPC_S_OK;
}
