/*
 * Checks the URL helpers mostly with tables of input and expected text, printing the input when a
 * row fails. The tests go from encoding and query strings over parsing and combining to file
 * paths, where ToPath must undo FromPath and resolve dot segments. Expected values are written out
 * by hand, so a change in escaping or in the treatment of empty parts shows up here.
 */
#include "foundation/io/url.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/text_helpers.h"

namespace {

using WexoTest::Narrow;
using WexoTest::Pairs;
using WexoTest::Wide;

namespace Url = WexoUtils::Url;
using String = WexoPlatform::WexoStringT<wchar_t>;

TEST(UrlQuery, EncodeAndDecode) {
    EXPECT_EQ(Narrow(Url::Encode(L"a~b c", true)), "a~b+c");
    EXPECT_EQ(Narrow(Url::Encode(L"a~b c", false)), "a~b%20c");
    // The first letter takes two UTF-8 bytes and so two escapes, and reserved characters are
    // escaped as well, unlike in Escape.
    EXPECT_EQ(Narrow(Url::Encode(L"\u00E9/+&=", true)), "%C3%A9%2F%2B%26%3D");
    EXPECT_EQ(Narrow(Url::Encode(L"\U0001F600", false)), "%F0%9F%98%80");
    EXPECT_EQ(Narrow(Url::Encode(nullptr, false)), "");

    // The first row mixes a good escape, one with wrong digits, a plus and one cut off at the end;
    // the broken ones must come through as text.
    const struct {
        const char* text;
        const wchar_t* decoded;
    } cases[] = {
        {"%41%zz+%4", L"A%zz %4"},       {"%c3%A9", L"\u00E9"}, {"100%", L"100%"},
        {"%F0%9F%98%80", L"\U0001F600"}, {"%FF", L"\uFFFD"},  // not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(Url::Decode(c.text)), c.decoded) << c.text;
    EXPECT_EQ(Wide(Url::Decode(nullptr)), L"");
}

TEST(UrlQuery, BuildParseAndAppend) {
    // The key "k" appears twice, so merging or reordering pairs would break the expected text.
    const Url::Parameters parameters = {{String(L"a b"), String(L"x&y")},
                                        {String(L"k"), String(L"\u00E9")},
                                        {String(L"k"), String(L"")}};
    EXPECT_EQ(Narrow(Url::BuildQuery(parameters)), "a+b=x%26y&k=%C3%A9&k=");
    EXPECT_EQ(Narrow(Url::BuildQuery({})), "");
    EXPECT_EQ(Pairs(Url::ParseQuery("a+b=x%26y&k=%C3%A9&k=")), L"(a b|x&y)(k|\u00E9)(k|)");
    // The empty piece between the two '&' vanishes, while a missing value or a missing name still
    // makes a pair.
    EXPECT_EQ(Pairs(Url::ParseQuery("a=1&&b&=2")), L"(a|1)(b|)(|2)");
    EXPECT_EQ(Pairs(Url::ParseQuery("x=a=b")), L"(x|a=b)");
    EXPECT_EQ(Pairs(Url::ParseQuery(L"w=%C3%A9")), L"(w|\u00E9)");

    // The rows cover a URL with a fragment, with a query, with both, and an empty list, which
    // still adds its delimiter. In "#f?g" the '?' belongs to the fragment and must not be taken
    // for a query.
    const struct {
        const wchar_t* url;
        Url::Parameters parameters;
        const wchar_t* result;
    } cases[] = {
        {L"/p#f", {{String(L"a"), String(L"1")}}, L"/p?a=1#f"},
        {L"/p?x=2", {{String(L"a"), String(L"1")}}, L"/p?x=2&a=1"},
        {L"/p?x=2#f?g", {{String(L"a"), String(L"1")}}, L"/p?x=2&a=1#f?g"},
        {L"/p", {}, L"/p?"},
        {L"/p?x", {}, L"/p?x&"},
    };
    for (const auto& c : cases) {
        // AppendQuery changes its argument in place, so each row works on a fresh copy.
        String url(c.url);
        EXPECT_TRUE(Url::AppendQuery(url, c.parameters));
        EXPECT_EQ(Wide(url), c.result) << c.url;
    }

    // GetQuery starts at whichever delimiter comes first, here the '#'; GetQueryParameters must
    // find no pairs in the same URL.
    EXPECT_EQ(Wide(Url::GetQuery(L"/p#f?x")), L"#f?x");
    EXPECT_EQ(Wide(Url::GetQuery(L"/p?a=1")), L"?a=1");
    EXPECT_EQ(Wide(Url::GetQuery(L"/p")), L"");
    EXPECT_EQ(Pairs(Url::GetQueryParameters(L"/p#f?x")), L"");
    EXPECT_EQ(Pairs(Url::GetQueryParameters(L"/p??a=1#b=2")), L"(a|1)");
}

TEST(UrlParts, CombineFollowsRfc3986) {
    // Section 5.4 of RFC 3986: normal and abnormal examples against one base.
    const wchar_t* base = L"http://a/b/c/d;p?q";
    // Climbing above the root stops there, so "../../../g" gives "/g". In "g?y/./x" and "g#s/../x"
    // the dots lie outside the path and stay. "http:g" keeps its own scheme because Combine
    // resolves strictly.
    const struct {
        const wchar_t* relative;
        const wchar_t* result;
    } cases[] = {
        {L"g:h", L"g:h"},
        {L"g", L"http://a/b/c/g"},
        {L"./g", L"http://a/b/c/g"},
        {L"g/", L"http://a/b/c/g/"},
        {L"/g", L"http://a/g"},
        {L"//g", L"http://g"},
        {L"?y", L"http://a/b/c/d;p?y"},
        {L"g?y", L"http://a/b/c/g?y"},
        {L"#s", L"http://a/b/c/d;p?q#s"},
        {L"g#s", L"http://a/b/c/g#s"},
        {L";x", L"http://a/b/c/;x"},
        {L"", L"http://a/b/c/d;p?q"},
        {L".", L"http://a/b/c/"},
        {L"..", L"http://a/b/"},
        {L"../g", L"http://a/b/g"},
        {L"../..", L"http://a/"},
        {L"../../g", L"http://a/g"},
        {L"../../../g", L"http://a/g"},
        {L"/./g", L"http://a/g"},
        {L"g.", L"http://a/b/c/g."},
        {L"..g", L"http://a/b/c/..g"},
        {L"./../g", L"http://a/b/g"},
        {L"g/./h", L"http://a/b/c/g/h"},
        {L"g/../h", L"http://a/b/c/h"},
        {L"g;x=1/../y", L"http://a/b/c/y"},
        {L"g?y/./x", L"http://a/b/c/g?y/./x"},
        {L"g#s/../x", L"http://a/b/c/g#s/../x"},
        {L"http:g", L"http:g"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wide(Url::Combine(base, c.relative)), c.result) << c.relative;
    // Spaces may not stand in a URL, so the base fails to parse and the result is empty.
    EXPECT_EQ(Wide(Url::Combine(L"not a url", L"g")), L"");
}

TEST(UrlParts, PartsOfAUrl) {
    // Holds every part the getters return, plus a port, a query and a fragment, which must not
    // leak into host or path.
    const wchar_t* url = L"https://user:pw@example.com:8080/a%20b/c?q=1#frag";
    EXPECT_EQ(Wide(Url::GetScheme(url)), L"https");
    EXPECT_EQ(Wide(Url::GetHostName(url)), L"example.com");
    EXPECT_EQ(Wide(Url::GetUserName(url)), L"user");
    EXPECT_EQ(Wide(Url::GetPassword(url)), L"pw");
    EXPECT_EQ(Wide(Url::GetPath(url)), L"/a b/c");
    // No path and the path "/" must stay distinct.
    EXPECT_EQ(Wide(Url::GetPath(L"http://h")), L"");
    EXPECT_EQ(Wide(Url::GetPath(L"http://h/")), L"/");
    EXPECT_EQ(Wide(Url::GetPassword(L"http://h/")), L"");
    EXPECT_EQ(Wide(Url::GetScheme(L"::bad")), L"");
    // It parses as a relative reference, but GetPath wants a scheme.
    EXPECT_EQ(Wide(Url::GetPath(L"relative/path")), L"");

    EXPECT_EQ(Wide(Url::Escape(L"http://h/a b/100%/\u00E9?q=x y#f")),
              L"http://h/a%20b/100%25/%C3%A9?q=x%20y#f");
}

TEST(UrlParts, FilePathsRoundTrip) {
    // A null back means the path returns unchanged. The two rows with backslashes set it, since
    // FromPath turns them into '/' and ToPath does not turn them back.
    const struct {
        const wchar_t* path;
        const wchar_t* url;
        const wchar_t* back;
    } cases[] = {
        {L"/tmp/a b/\u00E9t\u00E9.txt", L"file:///tmp/a%20b/%C3%A9t%C3%A9.txt", nullptr},
        {L"/x/100%#1?.txt", L"file:///x/100%25%231%3F.txt", nullptr},
        {L"\\\\srv\\share\\f", L"file://srv/share/f", L"//srv/share/f"},
        {L"C:\\dir\\f.txt", L"file:///C:/dir/f.txt", L"C:/dir/f.txt"},
        {L"/raw/\xDCFF", L"file:///raw/%FF", nullptr},  // a name that is not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wide(Url::FromPath(c.path)), c.url) << c.path;
        EXPECT_EQ(Wide(Url::ToPath(c.url)), c.back ? c.back : c.path) << c.url;
    }
    EXPECT_EQ(Wide(Url::FromPath(L"relative/f")), L"relative/f");
    // The local host name disappears instead of becoming a server share.
    EXPECT_EQ(Wide(Url::ToPath(L"file://localhost/etc/x")), L"/etc/x");
    // The scheme is matched without regard to case.
    EXPECT_EQ(Wide(Url::ToPath(L"FILE:/etc/x")), L"/etc/x");
    EXPECT_EQ(Wide(Url::ToPath(L"http://h/etc/x")), L"");
    EXPECT_EQ(Wide(Url::ToPath(L"file://")), L"");
}

// An escape that would put a NUL or a separator into a name gives no path; escaped dots are dot
// segments and are resolved like plain ones.
TEST(UrlParts, FileUrlEscapesCannotLeaveTheirFolder) {
    // A rejected name gives an empty path even if a later ".." would have removed it, as in the
    // first row. In the fifth row the two escaped ".." take away "www" and "srv", leaving
    // "/etc/passwd". A final ".." leaves a trailing separator, and "..file" is an ordinary name.
    const struct {
        const wchar_t* url;
        const wchar_t* path;
    } cases[] = {
        {L"file:///srv/www/upload%00/../../../etc/passwd", L""},
        {L"file:///srv/www/a%2F..%2F..%2Fetc/passwd", L""},
        {L"file:///srv/www/a%2f..", L""},
        {L"file:///srv/www/a%5C..%5Cb", L""},
        {L"file:///srv/www/%2e%2e/%2E%2e/etc/passwd", L"/etc/passwd"},
        {L"file:///srv/www/./a/%2E/b/..", L"/srv/www/a/"},
        {L"file:///../../x", L"/x"},
        {L"file:///srv/www/plain%20name.txt", L"/srv/www/plain name.txt"},
        {L"file:///srv/www/%2e%2efile", L"/srv/www/..file"},
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(Url::ToPath(c.url)), c.path) << c.url;
}

}  // namespace
