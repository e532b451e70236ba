/*
 * Checks both directions of the UTF-16 conversion, with pairs, stray surrogates and the limits of
 * the code point range.
 */
#include "platform/win/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Decode(const std::u16string& units) {
    // Sized for the worst case of one character per unit, then cut to the count returned, since
    // pairs shrink the text.
    std::wstring out(units.size(), L'\0');
    out.resize(Platform::Win32::Utf16ToWide(units.data(), units.size(), out.data()));
    return out;
}

TEST(Utf16, DecodesPairsAndReplacesLoneSurrogates) {
    EXPECT_EQ(Decode(u"a\xD83D\xDE00z"), L"a\U0001F600z");
    // A pair in the wrong order is two strays, and a stray high surrogate must not swallow the "x"
    // after it.
    EXPECT_EQ(Decode(u"\xDE00\xD83D"), L"\uFFFD\uFFFD");
    EXPECT_EQ(Decode(u"\xD83Dx"), L"\uFFFDx");
    EXPECT_EQ(Decode(u""), L"");
}

TEST(Utf16, EncodesOneCharacter) {
    struct Case {
        wchar_t c;
        std::u16string units;
    } cases[] = {
        {L'A', u"A"},
        {L'\uFFFF', u"\xFFFF"},
        {static_cast<wchar_t>(0x10000), u"\xD800\xDC00"},
        {static_cast<wchar_t>(0x10FFFF), u"\xDBFF\xDFFF"},
        {static_cast<wchar_t>(0x110000), u"\xFFFD"},
        {static_cast<wchar_t>(0xDC00), u"\xFFFD"},  // a lone surrogate never reaches the units
    };
    for (const auto& c : cases) {
        char16_t units[2];
        const int n = Platform::Win32::WideToUtf16(c.c, units);
        EXPECT_EQ(std::u16string(units, static_cast<size_t>(n)), c.units);
    }
}

}  // namespace
