/*
 * Checks the content-type functions against tables of texts and expected results. One test reads
 * types and parameters; the other quotes values and unquotes them again, which must give back the
 * original.
 */
#include "foundation/io/mime_type.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/text_helpers.h"

namespace {

using WexoTest::Pairs;
using WexoTest::Wide;

namespace Mime = WexoUtils::Mime;
using String = WexoPlatform::WexoStringT<wchar_t>;

TEST(MimeTypes, ContentTypeParameters) {
    EXPECT_EQ(Wide(Mime::GetMediaType(L" text/html ; charset=\"utf-8\"")), L"text/html");
    EXPECT_EQ(Wide(Mime::GetCharset(L"text/html; charset=\"utf-8\"")), L"utf-8");
    EXPECT_EQ(Wide(Mime::GetCharset(L"text/plain; Charset=ISO-8859-1")), L"ISO-8859-1");
    EXPECT_EQ(Wide(Mime::GetCharset(L"text/plain")), L"");
    // The media type keeps its letter case; only the parameter name is matched without regard to
    // case.
    EXPECT_EQ(Wide(Mime::GetMediaType(L"Text/HTML")), L"Text/HTML");

    // Parameters are compared as "(name|value)" texts. The quoted "a;b" stays one value, the empty
    // piece in "a/b;;c = d" gives "(|)", and a name without '=' gets an empty value. "text" has no
    // subtype, so the answer is false, yet its charset is still handed out.
    const struct {
        const wchar_t* text;
        bool ok;
        const wchar_t* type;
        const wchar_t* subtype;
        const wchar_t* parameters;
    } cases[] = {
        {L"multipart/form-data; boundary=xyz; charset=utf-8", true, L"multipart", L"form-data",
         L"(boundary|xyz)(charset|utf-8)"},
        {L"multipart/mixed; boundary=\"a;b\"; x", true, L"multipart", L"mixed",
         L"(boundary|a;b)(x|)"},
        {L"a/b;;c = d", true, L"a", L"b", L"(|)(c|d)"},
        {L"text; charset=utf-8", false, L"text", L"", L"(charset|utf-8)"},
        {L"", false, L"", L"", L""},
    };
    for (const auto& c : cases) {
        String type, subtype;
        Mime::Parameters parameters;
        EXPECT_EQ(Mime::ParseContentType(c.text, &type, &subtype, &parameters), c.ok) << c.text;
        EXPECT_EQ(Wide(type), c.type) << c.text;
        EXPECT_EQ(Wide(subtype), c.subtype) << c.text;
        EXPECT_EQ(Pairs(parameters), c.parameters) << c.text;
    }
    // The same text yields its charset through ParseContentType, but GetParameters gives nothing
    // when the type is incomplete.
    EXPECT_TRUE(Mime::GetParameters(L"text; charset=utf-8").empty());
}

TEST(MimeTypes, Quoting) {
    const struct {
        const wchar_t* value;
        const wchar_t* quoted;
    } cases[] = {
        {L"a b", L"a b"},
        {L"", L""},
        {L"a/b", L"\"a/b\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"c:\\dir", L"\"c:\\\\dir\""},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if the call never
        // writes it; the loop further down does the same with true.
        bool ok = false;
        const String quoted = Mime::QuoteParameterValue(String(c.value), &ok);
        EXPECT_TRUE(ok) << c.value;
        EXPECT_EQ(Wide(quoted), c.quoted) << c.value;
        EXPECT_EQ(Wide(Mime::UnquoteParameterValue(quoted)), c.value) << c.value;
    }
    // A tab is refused like the line breaks, although it counts as a blank when pieces are
    // trimmed.
    for (const wchar_t* bad : {L"a\r\nSet-Cookie: x", L"a\nb", L"tab\there", L"nul\x7F"}) {
        bool ok = true;
        EXPECT_EQ(Wide(Mime::QuoteParameterValue(String(bad), &ok)), L"");
        EXPECT_FALSE(ok);
    }
    // One quote cannot enclose anything and comes back unchanged, while a pair of quotes gives an
    // empty value.
    EXPECT_EQ(Wide(Mime::UnquoteParameterValue(String(L"\""))), L"\"");
    EXPECT_EQ(Wide(Mime::UnquoteParameterValue(String(L"\"\""))), L"");
    EXPECT_EQ(Wide(Mime::UnquoteParameterValue(String(L"plain"))), L"plain");
}

}  // namespace
