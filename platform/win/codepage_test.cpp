/*
 * Checks the code page conversions against their Windows contract, both through two helpers and by
 * direct calls. The helpers make a measuring call and then a converting one, so each successful
 * comparison also proves that the two agree on the length. Direct calls cover what the helpers
 * hide: small buffers, refused arguments, default characters and the last error. The ANSI code
 * page is shared by the whole process, so the test that changes it sets UTF-8 again before it
 * ends.
 */
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/last_error.h"

namespace {

// Returns "<error>" when measuring answers 0. Empty input ends there too, because a source length
// of 0 is refused.
std::wstring ToWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
    int n =
        MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n == 0) return L"<error>";
    std::wstring out(n, L'\0');
    EXPECT_EQ(
        MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n),
        n);
    return out;
}

// Passes null for the default character and the used flag, since UTF-8 and UTF-7 accept nothing
// else; in other code pages a lost character therefore shows up as '?'.
std::string ToNarrow(UINT cp, const std::wstring& text, DWORD flags = 0) {
    int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    if (n == 0) return "<error>";
    std::string out(n, '\0');
    EXPECT_EQ(WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(),
                                  n, nullptr, nullptr),
              n);
    return out;
}

}  // namespace

TEST(CodePage, Utf8Decoding) {
    // One U+FFFD replaces the longest run that could still begin a valid character. E2 82 could,
    // so it gives one; E0 cannot be followed by 80, so E0 80 80 gives three.
    struct Case {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"plain", L"plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"\u00e9\u20ac\U0001F600"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"\xFF", L"\uFFFD"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // overlong
        {"\xE0\x80\x80", L"\uFFFD\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", L"\uFFFD"},                            // cut short: one maximal part
        {"\xE2\x82x", L"\uFFFDx"},
        {"\xF0\x9F\x98", L"\uFFFD"},
        {"\x80\x80", L"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.text);
}

TEST(CodePage, Utf8Encoding) {
    EXPECT_EQ(ToNarrow(CP_UTF8, L"a\u00e9\u20ac\U0001F600"),
              "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The first value past 'a' is a surrogate, the second is one above U+10FFFF. Each must come
    // out as EF BF BD.
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(ToNarrow(CP_UTF8, std::wstring(bad, 3)), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    // Cleared first, so the code checked below can only come from this call.
    SetLastError(0);
    EXPECT_EQ(ToNarrow(CP_UTF8, std::wstring(bad, 3), WC_ERR_INVALID_CHARS), "<error>");
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, Contract) {
    // -1 includes the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, nullptr, 0), 3);
    // U+00E9 takes two bytes in UTF-8, and the terminator makes three.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00e9", -1, nullptr, 0, nullptr, nullptr), 3);
    wchar_t small[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char tiny[1];
    // The character needs two bytes, so one byte of room must fail rather than give half of it.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00e9", 1, tiny, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // The rows are, in order: zero length, a negative length other than -1, null source, negative
    // output size, null output with room claimed, and an unknown code page.
    struct Bad {
        const char* src;
        int srcLen;
        int dstLen;
        UINT cp;
    } bad[] = {{"a", 0, 0, CP_UTF8},  {"a", -2, 0, CP_UTF8}, {nullptr, 1, 0, CP_UTF8},
               {"a", 1, -1, CP_UTF8}, {"a", 1, 1, CP_UTF8},  {"a", 1, 0, 12345}};
    // The output pointer is null throughout: a dstLen above 0 is refused as well.
    for (const auto& b : bad) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(b.cp, 0, b.src, b.srcLen, nullptr, b.dstLen), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    SetLastError(0);
    // Strict decoding already fails while measuring.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    BOOL used = FALSE;
    // The flag alone gets the call refused, although "a" needs no substitution.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", 1, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, NamedCodePages) {
    EXPECT_EQ(ToWide(1252, "\xE9\x80"), L"\u00e9\u20ac");
    EXPECT_EQ(ToNarrow(1252, L"\u00e9\u20ac"), "\xE9\x80");
    // Byte 80 is the euro sign in 1252 but a control character here.
    EXPECT_EQ(ToWide(28591, "\xE9\x80"), L"\u00e9\u0080");
    EXPECT_EQ(ToWide(1251, "\xC0"), L"\u0410");
    EXPECT_EQ(ToNarrow(28605, L"\u20ac"), "\xA4");
    // U+00E9 is 0000000011101001 in bits; padded and cut into sixes it gives 0, 14 and 36, which
    // base64 writes as "AOk".
    EXPECT_EQ(ToWide(CP_UTF7, "Hi+AOk-"), L"Hi\u00e9");
    EXPECT_EQ(ToNarrow(CP_UTF7, L"Hi\u00e9"), "Hi+AOk-");
    EXPECT_EQ(ToWide(932, "\x82\xA0"), L"\u3042");
    // The bytes 1252 leaves undefined are C1 controls both ways, strict or not; a C1 control
    // whose byte the page uses for something else is not representable.
    EXPECT_EQ(ToWide(1252, "\x81\x8D\x8F\x90\x9D"), L"\u0081\u008d\u008f\u0090\u009d");
    EXPECT_EQ(ToWide(1252, "\x81", MB_ERR_INVALID_CHARS), L"\u0081");
    EXPECT_EQ(ToNarrow(1252, L"\u0081\u009d\u0080"), "\x81\x9D?");
    // Characters a code page lacks become the default character.
    BOOL used = FALSE;
    char out[8];
    int n = WideCharToMultiByte(1252, 0, L"a\u4e00b", 3, out, sizeof out, nullptr, &used);
    // The source length of 3 leaves out the terminator, so the text must be built from n.
    EXPECT_EQ(std::string(out, n), "a?b");
    EXPECT_TRUE(used);
    n = WideCharToMultiByte(1252, 0, L"\u4e00", 1, out, sizeof out, "#", nullptr);
    EXPECT_EQ(std::string(out, n), "#");
    // Bytes the code page does not define become U+FFFD, or fail when strict.
    EXPECT_EQ(ToWide(932, "\x82"), L"\uFFFD");
    EXPECT_EQ(ToWide(932, "\x82", MB_ERR_INVALID_CHARS), L"<error>");
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, AnsiCodePageIsAProcessSetting) {
    // Holds only while no earlier test has left another code page set.
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_EQ(Platform::Win32::SetAnsiCodePage(1252), CP_UTF8);
    EXPECT_EQ(ToWide(CP_ACP, "\xE9"), L"\u00e9");
    EXPECT_EQ(Platform::Win32::SetAnsiCodePage(4242), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The refused 4242 must have left 1252 in place.
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(Platform::Win32::SetAnsiCodePage(CP_UTF8), 1252u);
    // CP_ACP is looked up at each call, so it follows the change back to UTF-8.
    EXPECT_EQ(ToWide(CP_ACP, "\xC3\xA9"), L"\u00e9");
    EXPECT_STREQ(Platform::Win32::CodePageName(28592), "ISO-8859-2");
    EXPECT_EQ(Platform::Win32::CodePageName(1200), nullptr);
    EXPECT_TRUE(IsValidCodePage(1250));
    EXPECT_FALSE(IsValidCodePage(1));
}
