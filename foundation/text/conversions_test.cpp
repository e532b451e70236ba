/*
 * Checks the code-page conversions in both directions and the texts given for error codes. Narrow
 * and Wide turn results into standard strings, so that whole contents are compared, embedded NULs
 * included. One test changes the ANSI code page of the whole process through a scoped object, and
 * the message tests also watch that the caller's last error survives.
 */
#include "foundation/text/conversions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win/codepage.h"
#include "platform/win/last_error.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Narrow;
using WexoTest::Wide;

using WexoUtils::String::MultiByteToWide;
using WexoUtils::String::Utf8ToWide;
using WexoUtils::String::WideToMultiByte;

TEST(Conversions, EmptyAndNullGiveEmpty) {
    EXPECT_TRUE(WideToMultiByte(nullptr, CP_UTF8).IsEmpty());
    EXPECT_TRUE(WideToMultiByte(L"", CP_UTF8).IsEmpty());
    // The length rules over the pointer here, and in the next check null rules over a length of 3.
    EXPECT_TRUE(MultiByteToWide("abc", 0, CP_UTF8).IsEmpty());
    EXPECT_TRUE(MultiByteToWide(nullptr, 3, CP_UTF8).IsEmpty());
    EXPECT_TRUE(Utf8ToWide(nullptr).IsEmpty());
    EXPECT_TRUE(Utf8ToWide("").IsEmpty());
}

// Non-ASCII text needs more bytes than characters: the first try is too small and the retry
// must give the whole text.
TEST(Conversions, Utf8NeedsTheRetryPath) {
    const wchar_t* text = L"Gr\u00FC\u00DFe \u20AC \U0001F600";
    // Nine characters become sixteen bytes, so a buffer of one byte per character is too small.
    // The literal is split before 'e' because that letter is a hex digit and would be read as part
    // of \x9F.
    const std::string expected =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(Narrow(WideToMultiByte(text, CP_UTF8)), expected);
    EXPECT_EQ(Wide(Utf8ToWide(expected.c_str())), text);
    EXPECT_EQ(Wide(MultiByteToWide(expected.data(), static_cast<int>(expected.size()), CP_UTF8)),
              text);
}

TEST(Conversions, LengthCountsEmbeddedNulAndNegativeReadsToNul) {
    const char bytes[] = {'a', '\0', 'b'};
    EXPECT_EQ(Wide(MultiByteToWide(bytes, 3, CP_UTF8)), std::wstring(L"a\0b", 3));
    EXPECT_EQ(Wide(MultiByteToWide("abc", -1, CP_UTF8)), L"abc");
}

// Each ill-formed UTF-8 subsequence decodes to one U+FFFD; the text around it survives.
TEST(Conversions, InvalidUtf8BecomesReplacementCharacter) {
    // A cut-off but so far valid sequence (E2 82) counts as one error. C0 can never start a
    // character and A0 may not follow ED, so in those rows each byte is replaced by itself: two
    // and three marks.
    struct Case {
        const char* bytes;
        const wchar_t* expected;
    } cases[] = {
        {"a\xFF"
         "b",
         L"a\uFFFDb"},
        {"\xC3(", L"\uFFFD("},
        {"x\xE2\x82", L"x\uFFFD"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(Utf8ToWide(c.bytes)), c.expected) << c.bytes;
}

TEST(Conversions, NamedCodePagesRoundTripThroughIconv) {
    // The euro sign is 0x80 in 1252 but 0xA4 in 28605, so a mixed-up page shows at once.
    struct Case {
        uint32_t codePage;
        const wchar_t* text;
        std::string bytes;
    } cases[] = {
        {1252, L"caf\u00E9 \u20AC\u2019", "caf\xE9 \x80\x92"},
        {28605, L"\u20AC \u0160\u017D\u00E9", "\xA4 \xA6\xB4\xE9"},
        {28591, L"\u00E9\u00FF", "\xE9\xFF"},
        {1251, L"\u041F\u0440\u0438", "\xCF\xF0\xE8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Narrow(WideToMultiByte(c.text, c.codePage)), c.bytes) << c.codePage;
        EXPECT_EQ(
            Wide(MultiByteToWide(c.bytes.data(), static_cast<int>(c.bytes.size()), c.codePage)),
            c.text)
            << c.codePage;
    }
}

// UTF-7 may end a base64 run with or without '-'; both forms must decode, and what we write must
// come back unchanged.
TEST(Conversions, Utf7RoundTrip) {
    // '+' opens a base64 run in UTF-7, so the literal one must be escaped, and U+1F600 has to
    // travel as a surrogate pair.
    const wchar_t* text = L"Hi \u00A3 1+2 \U0001F600!";
    const auto bytes = WideToMultiByte(text, CP_UTF7);
    for (int i = 0; i < bytes.GetLength(); ++i)
        EXPECT_LT(static_cast<unsigned char>(bytes[i]), 0x80);
    EXPECT_EQ(Wide(MultiByteToWide(bytes.GetString(), bytes.GetLength(), CP_UTF7)), text);
    // The '-' that closes the run is swallowed. Without it the space ends the run, and being no
    // base64 character it stays in the text, so both inputs decode alike.
    EXPECT_EQ(Wide(MultiByteToWide("Hi +AKM- 1", -1, CP_UTF7)), L"Hi \u00A3 1");
    EXPECT_EQ(Wide(MultiByteToWide("Hi +AKM 1", -1, CP_UTF7)), L"Hi \u00A3 1");
}

TEST(Conversions, AnsiCodePageFollowsTheProcessSetting) {
    const std::string bytes = "\xE9";
    WexoTest::ScopedAnsiCodePage codePage(1252);
    EXPECT_EQ(Wide(MultiByteToWide(bytes.data(), 1, CP_ACP)), L"\u00E9");
    EXPECT_EQ(Narrow(WideToMultiByte(L"\u00E9", CP_ACP)), bytes);
    // Restored early so that the last check runs under the process's earlier setting, which it
    // expects to encode as UTF-8: two bytes instead of one.
    codePage.Restore();
    EXPECT_EQ(Narrow(WideToMultiByte(L"\u00E9", CP_ACP)), "\xC3\xA9");
}

TEST(SystemErrorMessage, GivesTheSystemTextAndKeepsTheLastError) {
    // An arbitrary value that the calls below are not expected to set themselves, so a lost last
    // error shows.
    SetLastError(1234);
    const auto text = WexoUtils::GetSystemErrorMessage(ERROR_ACCESS_DENIED, nullptr, 0x400);
    // The expected text is taken from strerror, so the check does not depend on the wording of the
    // C library.
    EXPECT_EQ(Wide(text), Wide(Utf8ToWide(std::strerror(EACCES))) + L"\r\n");
    EXPECT_EQ(GetLastError(), 1234u);

    EXPECT_FALSE(WexoUtils::GetSystemErrorMessage(ERROR_FILE_NOT_FOUND).IsEmpty());
    // A code without a text gives a wholly empty message, with no line end added.
    EXPECT_TRUE(WexoUtils::GetSystemErrorMessage(0xDEADu).IsEmpty());
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(SystemErrorMessage, InternetCodesHaveTextsOnlyFromTheirModule) {
    // Entries match as whole names, whatever their case and the spaces around commas; a longer
    // name that merely contains the module's does not count.
    struct Case {
        const wchar_t* modules;
        bool internetText;
    };
    const Case cases[] = {{L"WININET.DLL", true},    {L"kernel32.dll, WinINet.dll", true},
                          {L"wininet.dll ,x", true}, {nullptr, false},
                          {L"wininet.dllx", false},  {L"xwininet.dll", false}};
    for (const Case& c : cases) {
        // 12002 gets its text only from the Internet table, so without that module the message is
        // empty.
        const auto text = WexoUtils::GetSystemErrorMessage(12002, c.modules, 0x400);
        EXPECT_EQ(Wide(text), c.internetText ? L"The operation timed out\r\n" : L"")
            << (c.modules ? c.modules : L"(null)");
    }
    // Naming the module does not hide other codes: one without an Internet text still gets the C
    // library's message.
    EXPECT_EQ(Wide(WexoUtils::GetSystemErrorMessage(ERROR_ACCESS_DENIED, L"WININET.DLL")),
              Wide(Utf8ToWide(std::strerror(EACCES))) + L"\r\n");
}

}  // namespace
