/*
 * Checks both conversions against exact bytes and code points, ill-formed input included, and then
 * one round trip.
 */
#include "platform/win/utf8.h"

#include <gtest/gtest.h>

namespace {

using Platform::Win32::Utf8ToWide;
using Platform::Win32::WideToUtf8;

TEST(Utf8, DecodesWholeTextReplacingMaximalIllFormedParts) {
    // The second case gives its lengths because both strings hold a NUL, which would end a plain
    // literal early.
    struct Case {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"", L""},
        {std::string("\xC3\xA9\0\xF0\x9F\x98\x80", 7), std::wstring(L"\u00e9\0\U0001F600", 3)},
        {"\xE2\x82x\xF0\x9F\x98", L"\uFFFDx\uFFFD"},  // two cut sequences, one U+FFFD each
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},      // an encoded surrogate is no prefix
        {"\xC1\xBF\xF5", L"\uFFFD\uFFFD\uFFFD"},      // overlong, then a byte that starts nothing
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.bytes), c.text) << c.bytes;
}

TEST(Utf8, EncodesWhatIsNoScalarValueAsReplacement) {
    // The casts give a lone surrogate, the first value above U+10FFFF and, from -1, a value far
    // beyond it; each must come out as EF BF BD.
    const wchar_t text[] = {L'a', static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000),
                            static_cast<wchar_t>(-1), L'\U0001F600'};
    EXPECT_EQ(WideToUtf8(std::wstring_view(text, 5)),
              "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide(WideToUtf8(L"caf\u00e9 \u20ac")), L"caf\u00e9 \u20ac");
}

}  // namespace
