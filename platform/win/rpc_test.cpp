/*
 * Tests the UUID functions through their text form: parsing and formatting, refusal of malformed
 * texts, and the version and variant bits of created values.
 */
#include "platform/win/rpc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Formats through the allocating function and frees the result, checking on the way that
// RpcStringFreeW nulls the caller's pointer.
std::wstring Text(const UUID& uuid) {
    RPC_WSTR text = nullptr;
    EXPECT_EQ(UuidToStringW(&uuid, &text), RPC_S_OK);
    std::wstring out = text ? text : L"";
    RpcStringFreeW(&text);
    EXPECT_EQ(text, nullptr);
    return out;
}

TEST(RpcUuid, TextFormRoundTripsWithTheNumericFieldsFirst) {
    UUID uuid{};
    ASSERT_EQ(UuidFromStringW(L"6B29FC40-CA47-1067-B31D-00DD010662DA", &uuid), RPC_S_OK);
    // The first three groups are read as numbers and the rest as bytes in text order; upper-case
    // input comes back in lower case.
    EXPECT_EQ(uuid.Data1, 0x6B29FC40u);
    EXPECT_EQ(uuid.Data2, 0xCA47);
    EXPECT_EQ(uuid.Data3, 0x1067);
    EXPECT_EQ(uuid.Data4[0], 0xB3);
    EXPECT_EQ(uuid.Data4[7], 0xDA);
    EXPECT_EQ(Text(uuid), L"6b29fc40-ca47-1067-b31d-00dd010662da");

    ASSERT_EQ(UuidFromStringW(nullptr, &uuid), RPC_S_OK);
    EXPECT_EQ(Text(uuid), L"00000000-0000-0000-0000-000000000000");
}

TEST(RpcUuid, OnlyTheExact36CharacterFormParses) {
    const wchar_t* bad[] = {
        L"",
        L"6b29fc40-ca47-1067-b31d-00dd010662d",    // one short
        L"6b29fc40-ca47-1067-b31d-00dd010662dab",  // one long
        L"{6b29fc40-ca47-1067-b31d-00dd010662da}",
        L"6b29fc40-ca47-1067-b31d-00dd010662dg",
        L"6b29fc40xca47-1067-b31d-00dd010662da",
        L"6b29fc40-ca47-1067-b31d-00dd010662d\u00e4",
    };
    for (const wchar_t* text : bad) {
        UUID uuid{};
        // A marker value that shows whether a failed parse wrote to the output.
        uuid.Data1 = 7;
        EXPECT_EQ(UuidFromStringW(text, &uuid), RPC_S_INVALID_STRING_UUID) << text;
        EXPECT_EQ(uuid.Data1, 7u) << text;  // untouched
    }
}

TEST(RpcUuid, CreatedUuidsAreRandomVersionFour) {
    UUID a{}, b{};
    ASSERT_EQ(UuidCreate(&a), RPC_S_OK);
    ASSERT_EQ(UuidCreate(&b), RPC_S_OK);
    EXPECT_NE(Text(a), Text(b));
    // The version is the top four bits of Data3: 0x4ABC >> 12 is 4.
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);  // the RFC 4122 variant
}

}  // namespace
