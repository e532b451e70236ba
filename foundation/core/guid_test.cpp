/*
 * Pins down which texts parse as a GUID, what they format back to and how the text maps onto the
 * fields. Accepted spellings must all format to one lower-case form without braces, and rejected
 * ones must give the nil GUID.
 */
#include "foundation/core/guid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using WexoUtils::Guid;

std::wstring S(const WexoPlatform::WexoStringW& s) {
    return {s.GetString(), static_cast<size_t>(s.GetLength())};
}

TEST(Guid, ParseAndFormat) {
    const std::wstring lower = L"6b29fc40-ca47-1067-b31d-00dd010662da";
    // Braces need not match: one at either end is enough to start trimming. The text beginning
    // with x still fails, since trimming its closing brace leaves the x in place.
    struct Case {
        const wchar_t* text;
        bool ok;
    } cases[] = {
        {L"6B29FC40-CA47-1067-B31D-00DD010662DA", true},
        {L"6b29fc40-ca47-1067-b31d-00dd010662da", true},
        {L"{6b29fc40-ca47-1067-b31d-00dd010662da}", true},
        {L"6b29fc40-ca47-1067-b31d-00dd010662da}", true},
        {L"{6B29fc40-ca47-1067-b31d-00dd010662DA", true},
        {L"{{6b29fc40-ca47-1067-b31d-00dd010662da}}", true},
        {L"6b29fc40-ca47-1067-b31d-00dd010662d", false},    // 35 characters
        {L"6b29fc40-ca47-1067-b31d-00dd010662daa", false},  // 37 characters
        {L"6b29fc40-ca47-1067-b31d-00dd010662dg", false},
        {L"6b29fc40ca47-1067-b31d-00dd010662da-", false},
        {L"6b29fc40-ca47-1067-b31d-00dd010662\u00E4a", false},
        {L"x6b29fc40-ca47-1067-b31d-00dd010662da}", false},
        {L"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        // Starting from a non-nil value proves that a failed parse clears the old identifier
        // instead of keeping it.
        Guid guid = Guid::Parse(L"11111111-2222-3333-4444-555555555555");
        EXPECT_EQ(guid.TryParse(c.text), c.ok) << (c.text ? c.text : L"(null)");
        EXPECT_EQ(Guid::Parse(c.text), guid);
        EXPECT_EQ(S(guid.ToString()), c.ok ? lower : L"00000000-0000-0000-0000-000000000000");
    }
}

TEST(Guid, ParseNarrow) {
    const Guid expected = Guid::Parse(L"48921603-22c9-37a2-4cb0-fbdf0fb03e49");
    EXPECT_FALSE(expected.IsNil());
    EXPECT_EQ(Guid::ParseNarrow("{48921603-22C9-37A2-4CB0-FBDF0FB03E49}"), expected);
    EXPECT_EQ(Guid::ParseNarrow("48921603-22c9-37a2-4cb0-fbdf0fb03e49"), expected);
    EXPECT_TRUE(Guid::ParseNarrow("not a guid").IsNil());
    EXPECT_TRUE(Guid::ParseNarrow(nullptr).IsNil());
}

TEST(Guid, FieldsFollowTheText) {
    const Guid guid = Guid::Parse(L"6b29fc40-ca47-1067-b31d-00dd010662da");
    EXPECT_EQ(guid.Data1, 0x6b29fc40u);
    EXPECT_EQ(guid.Data2, 0xca47);
    EXPECT_EQ(guid.Data3, 0x1067);
    // The last two groups of the text are stored byte by byte in reading order, while the first
    // three are compared as whole numbers.
    const uint8_t tail[8] = {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda};
    EXPECT_EQ(std::memcmp(guid.Data4, tail, 8), 0);
    EXPECT_FALSE(guid.IsNil());
    EXPECT_TRUE(Guid().IsNil());
    // Slicing to the plain base struct and converting back must lose nothing.
    const GUID plain = guid;
    EXPECT_EQ(Guid(plain), guid);
}

}  // namespace
