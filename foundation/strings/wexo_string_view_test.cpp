/*
 * Pins down how string views behave in wide and narrow form, from construction through searching,
 * comparing, slicing and tokenizing to trimming. Text copies a view into a std::wstring so that
 * results compare by content, while checks on the raw pointer tell a null view from an empty one
 * that still points into its text. Left, Right, Mid and the Span calls return a new view, whereas
 * Truncate, the Delete and Remove calls and the Trim family change the view they are called on.
 * The edge cases fix what happens with negative, oversized and null arguments.
 */
#include "foundation/strings/wexo_string_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/strings/wexo_string.h"

using WexoPlatform::CompareCase;
using WexoPlatform::WexoStringT;
using WexoPlatform::WexoStringViewT;

namespace {

using WView = WexoStringViewT<wchar_t>;
using AView = WexoStringViewT<char>;

// Copies by count, so embedded NULs survive and a shortened view does not run on to the
// terminator. A null view must have length 0 here, since L"" holds nothing beyond its NUL.
std::wstring Text(WView v) {
    return std::wstring(v.GetRawUnterminatedString() ? v.GetRawUnterminatedString() : L"",
                        v.GetLength());
}

constexpr CompareCase kCS = CompareCase::CaseSensitive;
constexpr CompareCase kIC = CompareCase::IgnoreCase;

}  // namespace

TEST(WexoStringView, Construction) {
    WView none;
    EXPECT_EQ(none.GetRawUnterminatedString(), nullptr);
    EXPECT_TRUE(none.IsEmpty());
    WView null(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(null.GetLength(), 0);
    WView counted(L"abc", 2);
    EXPECT_EQ(Text(counted), L"ab");
    EXPECT_EQ(WView(L"abc", -5).GetLength(), 0);  // negative lengths read as empty
    WexoStringT<wchar_t> s(L"xyz");
    WView fromString(s);
    // The view borrows the string's own buffer instead of copying it, so the string has to outlive
    // the view.
    EXPECT_EQ(fromString.GetRawUnterminatedString(), s.GetString());
    EXPECT_EQ(fromString.GetLength(), 3);
    counted = L"hello";
    EXPECT_EQ(counted.GetLength(), 5);
    counted.Empty();
    EXPECT_EQ(counted.GetRawUnterminatedString(), nullptr);
    // GetAt answers NUL on both sides of the range: for two characters, -1 and 2 are already
    // outside.
    EXPECT_EQ(WView(L"ab").GetAt(-1), L'\0');
    EXPECT_EQ(WView(L"ab").GetAt(2), L'\0');
    EXPECT_EQ(WView(L"ab")[1], L'b');
    // ToString of an empty view is the shared nil block.
    EXPECT_EQ(WView().ToString().GetString(), WexoStringT<wchar_t>().GetString());
    EXPECT_EQ(WView(L"abcd", 2).ToString().GetLength(), 2);
    // The narrow bytes are decoded on the way: C3 A9 becomes one character, so three bytes give a
    // BSTR of two. The caller owns the BSTR and frees it.
    BSTR b = AView("\xC3\xA9x").AllocSysString();
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), L"\u00e9x");
    SysFreeString(b);
}

TEST(WexoStringView, Find) {
    // Results count from the start of the view, not from `start`: "ab" in "abab" from 1 is found
    // at 2. An empty needle is found at 0 even from 50, and a negative start finds nothing.
    struct Case {
        const wchar_t* hay;
        const wchar_t* needle;
        int32_t start;
        CompareCase cmp;
        int32_t expected;
    } cases[] = {
        {L"abc", L"", 50, kCS, 0},   {L"abc", L"bc", 2, kCS, -1},  {L"abc", L"bc", 1, kCS, 1},
        {L"abc", L"B", 0, kIC, 1},   {L"abc", L"B", 0, kCS, -1},   {L"abc", L"abcd", 0, kCS, -1},
        {L"abc", L"a", -1, kCS, -1}, {L"aXbxc", L"xC", 0, kIC, 3}, {L"abab", L"ab", 1, kCS, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WView(c.hay).Find(c.needle, c.start, c.cmp), c.expected)
            << c.hay << " / " << c.needle << " from " << c.start;
    EXPECT_EQ(AView("abc").Find("B", kIC), 1);
    EXPECT_EQ(AView("abc").Find("B"), -1);
    // The tail of a needle is compared as a run: it stops at a NUL.
    const wchar_t hay[] = {L'a', L'\0', L'x'};
    const wchar_t needle[] = {L'a', L'\0', L'y'};
    // The first characters match, then the comparison meets a NUL in both runs and ends, so the
    // differing x and y are not reached.
    EXPECT_EQ(WView(hay, 3).Find(WView(needle, 3)), 0);

    WView v(L"abca");
    EXPECT_EQ(v.Find(L'a', 1), 3);
    EXPECT_EQ(v.Find(L'a', 4), -1);
    EXPECT_EQ(v.Find(L'a', -1), -1);
    EXPECT_EQ(WView().Find(L'a'), -1);
    EXPECT_EQ(v.Find(L'C', kIC), 2);
    EXPECT_EQ(v.ReverseFind(L'a'), 3);
    // The start is the highest index looked at: from 2 downwards the 'a' at 3 is passed over and
    // the one at 0 is found. A start beyond the end, such as 10, searches the whole view.
    EXPECT_EQ(v.ReverseFind(L'a', 2), 0);
    EXPECT_EQ(v.ReverseFind(L'a', 10), 3);
    EXPECT_EQ(v.ReverseFind(L'z'), -1);
    EXPECT_EQ(WView().ReverseFind(L'a'), -1);
    // The position in the text decides, not the order in the set: 'b' at 1 comes before 'c' at 2,
    // although the set lists 'c' first.
    EXPECT_EQ(v.FindOneOf(L"cb"), 1);
    EXPECT_EQ(v.FindOneOf(L"cb", 2), 2);
    // A negative start is taken as 0 here, unlike in Find, where it gives -1.
    EXPECT_EQ(v.FindOneOf(L"cb", -7), 1);
    EXPECT_EQ(v.FindOneOf(L""), -1);
    EXPECT_EQ(v.FindOneOf(L"a", 4), -1);
    EXPECT_EQ(v.ReverseFindOneOf(L"bc"), 2);
    EXPECT_EQ(v.ReverseFindOneOf(L"bc", 1), 1);
    EXPECT_EQ(v.ReverseFindOneOf(L"BC", kIC), 2);
    EXPECT_TRUE(v.Contains(L"ca"));
    EXPECT_FALSE(v.Contains(L'z'));
}

TEST(WexoStringView, CompareAndAffixes) {
    EXPECT_GT(WView(L"abc").Compare(L"ab"), 0);
    EXPECT_LT(WView(L"ab").Compare(L"abc"), 0);
    const wchar_t a[] = {L'a', L'\0', L'x'}, b[] = {L'a', L'\0', L'y'};
    EXPECT_EQ(WView(a, 3).Compare(WView(b, 3)), 0);
    EXPECT_EQ(WView(L"ABC").Compare(L"abc", kIC), 0);
    EXPECT_EQ(WView().Compare(WView()), 0);
    EXPECT_LT(WView().Compare(L"a"), 0);
    EXPECT_TRUE(WView(L"abc").StartsWith(L""));
    EXPECT_FALSE(WView(L"abc").StartsWith(L"abcd"));
    EXPECT_TRUE(WView(L"abc").EndsWith(L"BC", kIC));
    EXPECT_FALSE(WView(L"abc").EndsWith(L"zabc"));
    // Only ASCII letters fold.
    EXPECT_NE(WView(L"\u00e9").Compare(L"\u00c9", kIC), 0);
    // A null pointer reads as empty text, whatever length it carries.
    WView null(nullptr, 3);
    EXPECT_LT(null.Compare(L"abc"), 0);
    EXPECT_GT(WView(L"abc").Compare(null), 0);
    EXPECT_EQ(null.Compare(WView()), 0);
    // Compare takes this view as empty, but as a prefix or suffix it does not match the way L""
    // does.
    EXPECT_FALSE(WView(L"abc").StartsWith(null));
    EXPECT_FALSE(WView(L"abc").EndsWith(null));
    EXPECT_FALSE(null.EndsWith(L"bc"));
}

// Wide characters fold as whole characters: cutting them to 16 bits would make U+1F600 match
// U+F600 and U+10041 match 'a'.
TEST(WexoStringView, WideFoldingComparesWholeCharacters) {
    struct Case {
        const wchar_t* hay;
        const wchar_t* needle;
    } cases[] = {
        {L"\U0001F600", L"\uF600"},
        {L"\uF600", L"\U0001F600"},
        {L"\U00010041", L"a"},
        {L"\U00010061", L"A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(c.hay[0]));
        WView hay(c.hay);
        // Each folding path is checked by itself: string search, character search, comparison and
        // set search.
        EXPECT_EQ(hay.Find(c.needle, kIC), -1);
        EXPECT_EQ(hay.Find(c.needle[0], kIC), -1);
        EXPECT_NE(hay.Compare(c.needle, kIC), 0);
        EXPECT_EQ(hay.FindOneOf(c.needle, kIC), -1);
    }
}

// Equality of whole runs: a NUL does not end the comparison, as it ends CompareRuns.
TEST(WexoStringView, RunsEqualNoCaseComparesTheWholeRuns) {
    // The strings carry explicit counts so that a NUL inside them belongs to the text. '[' and '{'
    // (0x5B and 0x7B), like U+00C9 and U+00E9, differ only in bit 0x20, so folding by that bit
    // without a letter check would wrongly match them.
    struct Case {
        std::wstring a, b;
        bool equal;
    } cases[] = {
        {L"Dir/File.TXT", L"dir/file.txt", true},
        {L"", L"", true},
        {std::wstring(L"a\0B", 3), std::wstring(L"A\0b", 3), true},
        {std::wstring(L"a\0x", 3), std::wstring(L"a\0y", 3), false},
        {std::wstring(L"a\0", 2), L"a", false},
        {L"abc", L"abcd", false},
        {L"\u00c9", L"\u00e9", false},
        {L"[", L"{", false},
        {L"\U00010041", L"a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.a << "' '" << c.b << "'");
        EXPECT_EQ(c.equal, WexoPlatform::details::RunsEqualNoCase(c.a.data(), c.a.size(),
                                                                  c.b.data(), c.b.size()));
    }
}

// Any value other than CaseSensitive selects the case-insensitive rule.
TEST(WexoStringView, AnyNonZeroCaseIgnoresCase) {
    const auto other = static_cast<CompareCase>(2);
    EXPECT_EQ(WView(L"abc").Find(L"BC", other), 1);
    EXPECT_EQ(WView(L"abc").Find(L'C', other), 2);
    EXPECT_EQ(WView(L"abc").Compare(L"ABC", other), 0);
    WView v(L"XxaxX");
    EXPECT_EQ(Text(v.Trim(L'x', other)), L"a");
}

TEST(WexoStringView, Slicing) {
    WView v(L"abc");
    EXPECT_EQ(Text(v.Left(2)), L"ab");
    EXPECT_EQ(Text(v.Left(-1)), L"");
    EXPECT_EQ(Text(v.Left(9)), L"abc");
    EXPECT_EQ(Text(v.Right(2)), L"bc");
    EXPECT_EQ(Text(v.Right(-3)), L"");
    EXPECT_EQ(Text(v.Right(9)), L"abc");
    // A start past the end is pulled back to the end: the result is empty, yet points just after
    // 'c' rather than being null.
    WView end = v.Mid(5, 2);
    EXPECT_EQ(end.GetLength(), 0);
    EXPECT_EQ(end.GetRawUnterminatedString(), v.GetRawUnterminatedString() + 3);
    // The negative start becomes 0 and the count stays 2; the count is not shortened by the two
    // missing positions.
    EXPECT_EQ(Text(v.Mid(-2, 2)), L"ab");
    EXPECT_EQ(Text(v.Mid(1)), L"bc");
    // Start plus count would overflow int32_t here, so the count has to be limited against what is
    // left.
    EXPECT_EQ(Text(v.Mid(1, INT32_MAX)), L"bc");
    EXPECT_EQ(Text(v.Mid(INT32_MIN)), L"abc");

    WView t(L"abcdef");
    t.Truncate(5);
    // The result is the number of characters really removed: "abcde" loses 2, then 0 for the
    // negative count, then 1, leaving "cd". Asking for 10 of those removes 2.
    EXPECT_EQ(t.DeleteLeft(2), 2);
    EXPECT_EQ(t.DeleteRight(-1), 0);
    EXPECT_EQ(t.DeleteRight(1), 1);
    EXPECT_EQ(Text(t), L"cd");
    EXPECT_EQ(t.DeleteLeft(10), 2);
    EXPECT_TRUE(t.IsEmpty());
    WView r(L"prefix-body-suffix");
    // An empty prefix counts as nothing removed, although StartsWith(L"") is true.
    EXPECT_FALSE(r.RemoveLeft(L""));
    EXPECT_TRUE(r.RemoveLeft(L"PREFIX-", kIC));
    EXPECT_FALSE(r.RemoveRight(L"nope"));
    EXPECT_TRUE(r.RemoveRight(L"-suffix"));
    EXPECT_EQ(Text(r), L"body");
}

TEST(WexoStringView, SpanAndTokenize) {
    WView v(L"aabcx");
    EXPECT_EQ(Text(v.SpanIncluding(L"ab")), L"aab");
    EXPECT_EQ(v.SpanIncluding(L"").GetRawUnterminatedString(), nullptr);
    EXPECT_EQ(Text(v.SpanExcluding(L"cx")), L"aab");
    EXPECT_EQ(Text(v.SpanExcluding(L"z")), L"aabcx");
    // An empty set gives a null view here too, not the whole text.
    EXPECT_EQ(v.SpanExcluding(L"").GetRawUnterminatedString(), nullptr);
    EXPECT_EQ(v.SpanExcluding(L"").GetLength(), 0);

    WView list(L"  a,,b ");
    int32_t pos = 0;
    std::vector<std::wstring> tokens;
    std::vector<int32_t> positions;
    // Leading separators are skipped and one after the token is consumed: 'a' at 2 leaves pos at
    // 4, 'b' at 5 leaves it at 7. The third call finds nothing, so the loop also records an empty
    // token with pos -1.
    do {
        tokens.push_back(Text(list.Tokenize(L" ,", pos)));
        positions.push_back(pos);
    } while (pos >= 0);
    EXPECT_THAT(tokens, testing::ElementsAre(L"a", L"b", L""));
    EXPECT_THAT(positions, testing::ElementsAre(4, 7, -1));

    WView abc(L"abc");
    pos = 1;
    // With no separators the rest of the text comes back and pos stays put, so a loop waiting for
    // a negative pos would not end.
    EXPECT_EQ(Text(abc.Tokenize(L"", pos)), L"bc");
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(Text(abc.Tokenize(L"", pos)), L"bc");
    EXPECT_EQ(pos, 1);
    pos = -3;
    EXPECT_TRUE(abc.Tokenize(L",", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
    pos = 10;
    EXPECT_TRUE(abc.Tokenize(L",", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
    pos = 0;
    EXPECT_EQ(Text(WView(L"aXbxc").Tokenize(L"x", pos, kIC)), L"a");
}

TEST(WexoStringView, Trimming) {
    WView a(L"ab \t\r\n");
    EXPECT_EQ(Text(a.TrimRight()), L"ab");
    WView b(L"xxaxx");
    EXPECT_EQ(Text(b.Trim(L'X', kIC)), L"a");
    WView c(L"xxaxx");
    EXPECT_EQ(Text(c.Trim(L'X')), L"xxaxx");
    WView d(L"-+a+-");
    // TrimLeft has changed d itself, which is why the TrimRight after it yields "a" and not "-+a".
    EXPECT_EQ(Text(d.TrimLeft(L"+-")), L"a+-");
    EXPECT_EQ(Text(d.TrimRight(L"+-")), L"a");
    WView e(L"  ");
    EXPECT_TRUE(e.Trim().IsEmpty());
    WView f(L"ab");
    EXPECT_EQ(Text(f.Trim(L"")), L"ab");
    // NUL is an ordinary character here.
    const wchar_t nul[] = {L'\0', L'a', L'\0'};
    WView g(nul, 3);
    EXPECT_EQ(Text(g.Trim(L'\0')), L"a");
}
