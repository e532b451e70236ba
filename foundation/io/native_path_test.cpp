#include "foundation/io/native_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SystemIO::Native::FromUtf8;
using SystemIO::Native::ToUtf8;

// ASCII runs, other code points and escaped stray bytes, alone and mixed, in and out.
TEST(NativePath, ToUtf8KeepsStrayBytesAndEncodesTheRest) {
    struct Case {
        std::wstring text;
        std::string keptRaw;
        std::string replaced;
    } cases[] = {
        {L"", "", ""},
        {L"/home/user/file.txt", "/home/user/file.txt", "/home/user/file.txt"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
        {L"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {L"/x/\u20ac/\U0001F600.txt", "/x/\xE2\x82\xAC/\xF0\x9F\x98\x80.txt",
         "/x/\xE2\x82\xAC/\xF0\x9F\x98\x80.txt"},
        {L"a\xDCFF"
         L"b\xDC80",
         "a\xFF"
         "b\x80",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        // A surrogate that stands for no byte, and a value beyond Unicode, cannot be carried.
        {L"\xD800"
         L"x",
         "\xEF\xBF\xBD"
         "x",
         "\xEF\xBF\xBD"
         "x"},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {std::wstring(1, static_cast<wchar_t>(-1)) + L"z",
         "\xEF\xBF\xBD"
         "z",
         "\xEF\xBF\xBD"
         "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        EXPECT_EQ(c.keptRaw, ToUtf8(c.text));
        EXPECT_EQ(c.replaced, ToUtf8(c.text, false));
    }
}

// Every byte string survives the trip through wide text when stray bytes are kept.
TEST(NativePath, StrayBytesRoundTrip) {
    const std::string names[] = {"plain", "caf\xC3\xA9", "bad\xFF\x80tail", "\xC3", "a\xE2\x82"};
    for (const std::string& name : names) EXPECT_EQ(name, ToUtf8(FromUtf8(name)));
}

}  // namespace
