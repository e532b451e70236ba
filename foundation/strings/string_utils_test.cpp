/*
 * Checks the string functions with tables of inputs and expected results, one loop per table.
 * Results are turned into standard strings by S and Plain first, so that they can be compared with
 * literals and printed on failure. The tests share no fixture; the locale test alone changes
 * process-wide state and puts it back. The replacement test also runs each case through
 * std::regex_replace, so its table is itself checked against the standard library.
 */
#include "foundation/strings/string_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <regex>
#include <set>

namespace {

using namespace WexoUtils::String;
using WexoPlatform::WexoStringA;
using WexoPlatform::WexoStringW;

// Copies by length rather than up to a terminator, so a wrong length in the result would show in
// the comparison.
template <typename T>
std::basic_string<T> S(const WexoPlatform::WexoStringT<T>& s) {
    return std::basic_string<T>(s.GetString(), s.GetLength());
}

// T is deduced from the pieces, so one helper serves the wide results of Split and the narrow ones
// of SplitNarrow.
template <typename T>
std::vector<std::basic_string<T>> Plain(const std::vector<WexoPlatform::WexoStringT<T>>& pieces) {
    std::vector<std::basic_string<T>> out;
    for (const auto& p : pieces) out.push_back(S(p));
    return out;
}

// The rows for L"" show the difference between no piece and one empty piece: without removeEmpty
// the empty text counts as a piece, and a null text never does. In L" , x" the first piece is a
// blank when removeEmpty looks at it, so it stays and is trimmed to L"".
TEST(StringSplit, Pieces) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        bool trim;
        bool removeEmpty;
        std::vector<std::wstring> want;
    } cases[] = {
        {L"a,,b,", L',', false, false, {L"a", L"", L"b", L""}},
        {L"a,,b,", L',', false, true, {L"a", L"b"}},
        {L" a , b ", L',', true, false, {L"a", L"b"}},
        {L"", L',', false, false, {L""}},
        {L"", L',', false, true, {}},
        {L"a,b", 0, false, false, {L"a,b"}},
        {L" , x", L',', true, true, {L"", L"x"}},
        {L"\ta\r\n", L';', true, false, {L"a"}},
        {nullptr, L',', true, false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Plain(Split(c.text, c.separator, c.trim, c.removeEmpty)), c.want)
            << (c.text ? c.text : L"(null)");
    }
}

// Only the first separator cuts, so the second '=' stays in L"a = b". A separator of 0 must give
// the whole text and an empty second part.
TEST(StringSplit, AtFirst) {
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        bool trim;
        std::wstring first, second;
    } cases[] = {
        {L"key = a = b", L'=', true, L"key", L"a = b"},
        {L"key = a", L'=', false, L"key ", L" a"},
        {L"abc", L'=', false, L"abc", L""},
        {L"a=b", 0, false, L"a=b", L""},
        {nullptr, L'=', false, L"", L""},
    };
    for (const auto& c : cases) {
        auto [first, second] = SplitAtFirst(c.text, c.separator, c.trim);
        EXPECT_EQ(S(first), c.first);
        EXPECT_EQ(S(second), c.second);
    }
}

// Separators at the start, at the end or in a row leave no empty pieces, so "::a::b:" gives just
// two.
TEST(StringSplit, Narrow) {
    struct Case {
        const char* text;
        char separator;
        std::vector<std::string> want;
    } cases[] = {
        {"::a::b:", ':', {"a", "b"}},
        {"", ':', {}},
        {"a:b", 0, {"a:b"}},
        {nullptr, ':', {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Plain(SplitNarrow(c.text, c.separator)), c.want);
}

// A text without '=' is all key, and "=x" has an empty key, so the two can be told apart.
TEST(StringSplit, KeyValue) {
    struct Case {
        const char* text;
        std::string key, value;
    } cases[] = {{"a=b=c", "a", "b=c"}, {"=x", "", "x"}, {"abc", "abc", ""}, {nullptr, "", ""}};
    for (const auto& c : cases) {
        auto [key, value] = SplitKeyValue(c.text);
        EXPECT_EQ(S(key), c.key);
        EXPECT_EQ(S(value), c.value);
    }
}

TEST(StringSplit, Doubles) {
    // The empty piece between the two commas is dropped, but "x" is kept and reads as 0: four
    // pieces give three values.
    EXPECT_EQ(Split<double>(L"1.5, 2 ,,x", L','), (std::vector<double>{1.5, 2, 0}));
    EXPECT_TRUE(Split<double>(nullptr, L',').empty());
}

// In every row base and number joined give the name back, blanks included; MakeUniqueName relies
// on this to try the name unchanged. Digits count only at the end, so L"v2x" has no number.
TEST(StringNumbering, SplitTrailingNumber) {
    struct Case {
        const wchar_t* name;
        std::wstring base, number;
    } cases[] = {
        {L"Tray 12  ", L"Tray ", L"12  "},
        {L"Tray", L"Tray", L""},
        {L"123", L"", L"123"},
        {L"v2x", L"v2x", L""},
        {L"Tray  ", L"Tray", L"  "},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        auto [base, number] = SplitTrailingNumber(c.name);
        EXPECT_EQ(S(base), c.base) << c.name;
        EXPECT_EQ(S(number), c.number) << c.name;
    }
}

// L"1999" carries through three nines, and L"099" keeps its width because the carry stops at the
// leading zero. L"5  " loses its blanks, and in L"x" the letter counts as 0.
TEST(StringNumbering, IncrementNumberText) {
    struct Case {
        const wchar_t* text;
        std::wstring want;
    } cases[] = {
        {L"9", L"10"}, {L"099", L"100"}, {L"a9", L"10"}, {L"a1", L"a2"},
        {L"x", L"1"},  {L"5  ", L"6"},   {L"", L"1"},    {L"1999", L"2000"},
    };
    for (const auto& c : cases) {
        WexoStringW text(c.text);
        IncrementNumberText(text);
        EXPECT_EQ(S(text), c.want) << c.text;
    }
}

// L"Item 9" has to pass from one digit to two and then once more, since L"Item 10" is taken as
// well.
TEST(StringNumbering, MakeUniqueName) {
    struct Case {
        const wchar_t* name;
        std::set<std::wstring> taken;
        std::wstring want;
    } cases[] = {
        {L"Tray", {L"Tray", L"Tray1"}, L"Tray2"},
        {L"Tray 2", {L"Tray 2"}, L"Tray 3"},
        {L"Free", {L"Other"}, L"Free"},
        {L"Item 9", {L"Item 9", L"Item 10"}, L"Item 11"},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> asked;
        auto isTaken = [&](const WexoStringW& candidate) {
            // Records each question in order, so that the test can check the first one as well as
            // the final answer.
            asked.push_back(S(candidate));
            return c.taken.count(S(candidate)) != 0;
        };
        auto delegate = WexoUtils::Delegate<bool(const WexoStringW&)>::FromCallable(isTaken);
        EXPECT_EQ(S(MakeUniqueName(c.name, delegate)), c.want);
        EXPECT_EQ(asked.front(), c.name);  // the name itself is tried first
    }
}

// L"99999999999999999999" does not fit in 64 bits either, so it would show a running value that
// wraps round. L"-2147483648" is the lowest int itself, while the longer negative text is clamped
// to it.
TEST(StringNumbers, IntegersReadAsTheCRuntimeAndSaturate) {
    struct Case {
        const wchar_t* text;
        int want;
    } cases[] = {
        {L"42", 42},
        {L"  \t-17abc", -17},
        {L"+5", 5},
        {L"abc", 0},
        {L"", 0},
        {L"2147483647", INT_MAX},
        {L"2147483648", INT_MAX},
        {L"99999999999999999999", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"-99999999999999999999", INT_MIN},
        {L"- 5", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntFromString(c.text), c.want) << c.text;
        // Copying character by character works because this table holds ASCII only. Both widths
        // must then give the same number.
        std::string narrow(c.text, c.text + std::wcslen(c.text));
        EXPECT_EQ(IntFromCString(narrow.c_str()), c.want) << c.text;
    }
    EXPECT_EQ(IntFromCString(nullptr), 0);
}

// 3758097151 lies above INT_MAX, so this row would fail if the text were read as an int first. The
// comma after it ends the number.
TEST(StringNumbers, SixtyFourBitIntegersSaturateAtTheirOwnLimits) {
    struct Case {
        const wchar_t* text;
        int64_t want;
    } cases[] = {
        {L" 3758097151,", 3758097151},        {L"-536870145", -536870145},
        {L"9223372036854775807", INT64_MAX},  {L"9223372036854775808", INT64_MAX},
        {L"-9223372036854775808", INT64_MIN}, {L"-99999999999999999999999", INT64_MIN},
        {L"50000000000000000000", INT64_MAX}, {L"x1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Int64FromString(c.text), c.want) << c.text;
}

// L"1,5" stops at the comma and gives 1, and L"1e400" overflows to HUGE_VAL rather than to the
// largest finite double.
TEST(StringNumbers, DoublesReadAsTheCRuntime) {
    struct Case {
        const wchar_t* text;
        double want;
    } cases[] = {
        {L"1.5", 1.5}, {L"  -2.25e2x", -225}, {L"1,5", 1},          {L"abc", 0},
        {L"", 0},      {L".5", 0.5},          {L"1e400", HUGE_VAL}, {L"1.5\u00A0", 1.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DblFromString(c.text), c.want) << c.text;
        // U+00A0 is not ASCII and has no plain narrow copy, so this row is checked in its wide
        // form only.
        if (std::wcschr(c.text, L'\u00A0') != nullptr) continue;
        std::string narrow(c.text, c.text + std::wcslen(c.text));
        EXPECT_EQ(DblFromCString(narrow.c_str()), c.want) << c.text;
    }
    EXPECT_EQ(DblFromCString(nullptr), 0);
}

// 184467440737095516150 is ten times 2^64 - 1, so a sum that wrapped at 64 bits would come out as
// -10 instead of the limit.
TEST(StringNumbers, LongLongsSaturateAsTheCRuntime) {
    struct Case {
        const char* text;
        int64_t want;
    } cases[] = {
        {" -42x", -42},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-99999999999999999999999", INT64_MIN},
        {"184467440737095516150", INT64_MAX},
        {"x1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Int64FromCString(c.text), c.want) << c.text;
    EXPECT_EQ(Int64FromCString(nullptr), 0);
}

// 1e-4 and 1e-5 lie on either side of the lower change to an exponent, 1e14 and 1e15 on either
// side of the upper one. One third shows the cut at 15 digits.
TEST(StringNumbers, DoubleText) {
    struct Case {
        double value;
        const char* want;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {1e-5, "1E-05"},
        {1e-4, "0.0001"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {1e16, "1E+16"},
        {1e20, "1E+20"},
        {-0.0, "0"},
        {0.0, "0"},
        {123456789.123, "123456789.123"},
        {1.5, "1.5"},
        {-2.5e-300, "-2.5E-300"},
        {std::nan(""), "NaN"},
        {HUGE_VAL, "Infinity"},
        {-HUGE_VAL, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(S(DblToString(c.value)), c.want) << c.want;
    EXPECT_EQ(S(BoolToString(true)), "true");
    EXPECT_EQ(S(BoolToString(false)), "false");
}

TEST(StringNumbers, NumberTextIgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the text that old points to.
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    EXPECT_EQ(DblFromString(L"1.5"), 1.5);
    EXPECT_EQ(DblFromString(L"1,5"), 1);
    // The separator is ';' because a comma is the decimal separator in this locale. L"2,5" must
    // still read as 2.
    EXPECT_EQ(Split<double>(L"0.25;2,5", L';'), (std::vector<double>{0.25, 2}));
    EXPECT_EQ(S(DblToString(1.5)), "1.5");
    EXPECT_EQ(S(DblToString(-2.5e-300)), "-2.5E-300");
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are EXPECT, not ASSERT, so a failure still gets here.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The newline in L"line\n" belongs to the text, so a match that ends before it is not a full one.
// In L"a\nb" the '.' must not take the LF.
TEST(StringRegex, MatchIsWholeText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        bool want;
    } cases[] = {
        {L"abc", L"a.c", true},
        {L"abc", L"b", false},
        {L"abc", L"a|abc", true},  // backtracks to an alternative that spans the text
        {L"ABC", L"[a-z]+", false},
        {L"x.xml", L".*\\.xml", true},
        {L"line\n", L"line$", false},
        {L"a\nb", L"a.b", false},
        {L"\u00E9t\u00E9", L"\\u00e9t.", true},
        {L"", L"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegexMatch(c.text, static_cast<int32_t>(std::wcslen(c.text)), c.pattern,
                             static_cast<int32_t>(std::wcslen(c.pattern))),
                  c.want)
            << c.text << " ~ " << c.pattern;
    }
    // the length bounds the text
    EXPECT_TRUE(RegexMatch(L"abcdef", 3, L"abc", 3));
}

// In order: an open group, an open class, a quantifier with nothing to repeat, a range with its
// bounds reversed, and a single backslash.
TEST(StringRegex, BadPatternsThrow) {
    for (const wchar_t* pattern : {L"(", L"[a", L"*a", L"a{2,1}", L"\\"}) {
        EXPECT_THROW(RegexMatch(L"a", 1, pattern, static_cast<int32_t>(std::wcslen(pattern))),
                     std::regex_error)
            << pattern;
    }
    EXPECT_THROW(RegexMatch(L"a", 1, nullptr, 0), std::regex_error);
    // Uses the constructor that measures the pattern itself; the calls above pass a length.
    EXPECT_THROW(Regex(L"(a"), std::regex_error);
}

// Matching that recursed once per character could run out of stack on 60000 characters. The third
// call must answer false, not throw, so the limits have to leave room for ordinary patterns.
TEST(StringRegex, LongSubjectsDoNotCrash) {
    const std::wstring subject(60000, L'a');
    const int32_t n = static_cast<int32_t>(subject.size());
    EXPECT_TRUE(RegexMatch(subject.c_str(), n, L"(a|b)*", 6));
    EXPECT_TRUE(RegexMatch(subject.c_str(), n, L".*a", 3));
    EXPECT_FALSE(RegexMatch(subject.c_str(), n, L"(a|b)*c", 7));
    // catastrophic backtracking ends at the match limit instead of hanging or crashing
    const std::wstring evil = std::wstring(40, L'a') + L"!";
    // Forty letters can be split into ones and twos in 165580141 ways, and the '!' makes each of
    // them fail, so the limit of ten million is reached first.
    EXPECT_THROW(RegexMatch(evil.c_str(), static_cast<int32_t>(evil.size()), L"(a|aa)*", 7),
                 std::regex_error);
}

// L"x*" and L"a*" cover empty matches: in L"aaa" the whole text is replaced, then the empty match
// at its end, which gives L"XX". In L"(x)?b" the group takes no part and adds nothing. L"$9$"
// names a group that does not exist and ends in a plain '$'.
TEST(StringRegex, ReplaceAll) {
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        const wchar_t* replacement;
        std::wstring want;
    } cases[] = {
        {L"a-b-c", L"-", L"+", L"a+b+c"},
        {L"john smith", L"(\\w+) (\\w+)", L"$2, $1", L"smith, john"},
        {L"abc", L"b", L"[$&|$`|$'|$$]", L"a[b|a|c|$]c"},
        {L"abc", L"x*", L"-", L"-a-b-c-"},
        {L"aaa", L"a*", L"X", L"XX"},
        {L"ab", L"(x)?b", L"[$1]", L"a[]"},
        {L"ab", L"b", L"$9$", L"a$"},
        {L"", L"^", L"S", L"S"},
    };
    for (const auto& c : cases) {
        // the same results as the standard library's ECMAScript replacement
        const std::wstring expected =
            std::regex_replace(std::wstring(c.text), std::wregex(c.pattern), c.replacement);
        // Checks the expected value against the standard library first, so a mistake in the table
        // is not blamed on RegexReplace.
        EXPECT_EQ(expected, c.want) << c.pattern;
        EXPECT_EQ(RegexReplace(c.text, Regex(c.pattern), c.replacement), c.want) << c.pattern;
    }
}

TEST(StringConstants, TextSymbols) {
    EXPECT_EQ(S(kstrStartOfTextSymbol()), L"\u2402");
    EXPECT_EQ(S(kstrEndOfTextSymbol()), L"\u2403");
    EXPECT_EQ(kstrStartOfTextSymbol().GetAllocLength(), 1);
}

}  // namespace
