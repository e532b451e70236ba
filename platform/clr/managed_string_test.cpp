/*
 * Runs a table of texts through both conversions, then tries managed texts whose surrogates do not
 * pair.
 */
#include "platform/clr/managed_string.h"

#include <gtest/gtest.h>

namespace {

using Platform::Clr::FromManaged;
using Platform::Clr::ToManaged;

TEST(ManagedString, ConvertsBothWays) {
    // Cast from a number because a universal character name may not designate a surrogate.
    const wchar_t kHigh = static_cast<wchar_t>(0xD83D);
    struct Case {
        const char* name;
        std::wstring wide;
        std::u16string managed;
        // Differs from wide where a character was replaced: 0x110000 goes out as U+FFFD and comes
        // back as U+FFFD.
        std::wstring back;  // the wide text the managed one converts back to
    } cases[] = {
        {"empty", L"", u"", L""},
        {"plain", L"caf\u00e9", u"caf\u00e9", L"caf\u00e9"},
        {"pair", L"\U0001F600!", u"\xD83D\xDE00!", L"\U0001F600!"},
        {"embedded NUL", std::wstring(L"a\0b", 3), std::u16string(u"a\0b", 3),
         std::wstring(L"a\0b", 3)},
        {"lone surrogate", std::wstring(1, kHigh) + L"x", u"\uFFFDx", L"\uFFFDx"},
        {"beyond U+10FFFF", std::wstring(1, static_cast<wchar_t>(0x110000)), u"\uFFFD", L"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToManaged(c.wide), c.managed);
        EXPECT_EQ(FromManaged(c.managed), c.back);
    }
}

TEST(ManagedString, LoneSurrogatesInManagedTextBecomeReplacements) {
    EXPECT_EQ(FromManaged(u"\xDE00\xD83D"), L"\uFFFD\uFFFD");  // a pair in the wrong order
    // The high surrogate is the last unit, so the conversion must not look past the end for its
    // partner.
    EXPECT_EQ(FromManaged(std::u16string(u"a\xD83D", 2)), L"a\uFFFD");
}

}  // namespace
