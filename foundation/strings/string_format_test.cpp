/*
 * Checks the printf engine at three levels: formatting through FormatToString or Formatter
 * directly, rewriting message notation with ConvertMessageFormat, and the string class's own
 * format members. Most engine tests call the variadic helper F, which turns its arguments into a
 * va_list and a rejection into visible text, so one comparison covers both outcomes. Expected
 * results come from literal tables or, for random number directives, from the C library's
 * snprintf. The string class tests also compare buffer addresses, because sharing and
 * self-reference are part of what they verify.
 */
#include "foundation/strings/string_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "foundation/strings/wexo_string.h"
#include "platform/win/codepage.h"
#include "tests/text_helpers.h"

namespace {

using WexoPlatform::details::ConvertMessageFormat;
using WexoPlatform::details::Formatter;
using WexoPlatform::details::FormatToString;

// The formatted text, or "<rejected>".
template <typename T>
std::basic_string<T> F(const T* format, ...) {
    va_list args;
    va_start(args, format);
    std::basic_string<T> out;
    const bool ok = FormatToString(out, format, args);
    va_end(args);
    // Kept as a char array so that one definition serves both widths: the iterator constructor
    // below converts each ASCII character to T. The - 1 drops the terminator, which would
    // otherwise become an eleventh character and break comparisons with the literal.
    static constexpr char kRejected[] = "<rejected>";
    return ok ? out : std::basic_string<T>(kRejected, kRejected + sizeof kRejected - 1);
}

TEST(FormatEngine, NumbersMatchTheCLibrary) {
    // Expected values depend on the size prefix reducing the argument first: 300 as hh is 300 -
    // 256 = 44, and 70000 as h is 70000 - 65536 = 4464. A precision on an integer switches off the
    // zero flag, so %05.1d of 42 pads with spaces, and infinity is padded with spaces even under
    // %08f.
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {F("%d|%5d|%-5d|%05d|%+d|% d", 42, 42, 42, 42, 42, 42), "42|   42|42   |00042|+42| 42"},
        {F("%x %X %#x %o %#o %u", 255, 255, 255, 8, 8, -1), "ff FF 0xff 10 010 4294967295"},
        {F("%.3d|%.0d|%8.3d", 5, 0, -5), "005||    -005"},
        {F("%hhd %hd %hu", 300, 70000, 70000), "44 4464 4464"},
        {F("%lld %I64d %I64u %ld", LLONG_MIN, 1234567890123LL, ~0ULL, -7L),
         "-9223372036854775808 1234567890123 18446744073709551615 -7"},
        {F("%zu %td %jd %I32d", size_t{9}, ptrdiff_t{-9}, intmax_t{1}, 5), "9 -9 1 5"},
        {F("%.3f|%10.2e|%g|%g|%G", 3.14159, 12345.678, 0.0001, 1e20, 1e-10),
         "3.142|  1.23e+04|0.0001|1e+20|1E-10"},
        {F("%.2f %.0f %.0f", 2.675, 0.5, 1.5), "2.67 0 2"},  // exact binary value, ties to even
        {F("%f %F %Lf", INFINITY, -INFINITY, 1.5L), "inf -INF 1.500000"},
        {F("%*d|%-*d|%.*f|%*d", 4, 7, 4, 7, 2, 1.0, -4, 7), "   7|7   |1.00|7   "},
        {F("%.*d", -1, 7), "7"},
        {F("%08.3f|%#08x|%05d|%05.1d|%08f|%-06d|", -3.14159, 255, -42, 42, INFINITY, 1),
         "-003.142|0x0000ff|-0042|   42|     inf|1     |"},
        {F("%p", reinterpret_cast<void*>(0xAB)), "00000000000000AB"},
        {F("100%%"), "100%"},
        {F(""), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Random number directives (flags, width, precision, size, conversion) against the C library,
// narrow and wide: numbers are written without it, so every byte is checked here.
TEST(FormatEngine, RandomNumbersMatchTheCLibrary) {
    // The fixed seed repeats the same sequence of draws on each run, so a failing format can be
    // reproduced.
    std::mt19937_64 rng(20261227);
    // Yields 0 to n - 1, so pick(4) == 0 holds about one time in four. n must be positive, since
    // it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    const double doubles[] = {0.0,     -0.0,   INFINITY, -INFINITY, NAN,   -NAN,  DBL_MAX,
                              DBL_MIN, 5e-324, 0.5,      2.5,       0.125, 2.675, 1e15,
                              1e16,    1e21,   9.5,      99.5,      0.05,  1e-5,  1.0 / 3};
    const long long ints[] = {0, 1, -1, 8, 255, INT_MAX, INT_MIN, UINT_MAX, LLONG_MAX, LLONG_MIN};
    for (int i = 0; i < 20000; ++i) {
        std::string format = "%";
        for (const char flag : {'-', '+', ' ', '#', '0'}) {
            if (pick(4) == 0) format += flag;
        }
        const bool starWidth = pick(6) == 0;
        if (starWidth) {
            format += '*';
        } else if (pick(2) == 0) {
            format += std::to_string(pick(40));
        }
        // A star takes its value from the argument list, so this flag must be remembered until the
        // call, where an extra int is passed for it.
        const bool starPrecision = pick(8) == 0;
        if (starPrecision) {
            format += ".*";
        } else if (pick(2) == 0) {
            // A bare '.' means precision zero. Otherwise the precision is 0 to 19, multiplied by
            // 40 about one time in nine, so it can reach 19 * 40 = 760 and ask for far more digits
            // than a double holds exactly.
            format += '.' + (pick(3) == 0 ? std::string()
                                          : std::to_string(pick(20) * (pick(9) ? 1 : 40)));
        }
        static const char kConversions[] = "diuoxXeEfFgG";
        const char conversion = kConversions[pick(12)];
        const bool floating = std::strchr("eEfFgG", conversion) != nullptr;
        // Size prefixes go on integer conversions alone; the floating value is passed as a plain
        // double, which an L prefix would misread.
        if (!floating) {
            static const char* const kSizes[] = {"", "hh", "h", "l", "ll"};
            format += kSizes[pick(5)];
        }
        format += conversion;
        // The range is -20 to 29. A negative star width means left-justify in the absolute width,
        // and a negative star precision, possible from the next line, counts as no precision
        // given.
        const int width = pick(50) - 20;
        const int precision = pick(30) - 5;
        double d = doubles[pick(std::size(doubles))];
        // Half of the rounds replace the chosen constant with 64 random bits, which reaches
        // subnormals, NaNs and exponents across the whole range.
        if (pick(2)) {
            const uint64_t bits = rng();
            std::memcpy(&d, &bits, sizeof d);
        }
        const long long n = pick(2) ? ints[pick(std::size(ints))] : static_cast<long long>(rng());

        // Large enough for the longest case: DBL_MAX has 309 integer digits, so with a sign, a
        // point and 760 decimals it needs 1071 characters plus the terminator.
        char want[2048];
        std::string got;
        std::wstring wide;
        const std::wstring wideFormat(format.begin(), format.end());
        // The integer passes as long long whatever the size; each side reads its own part.
        auto both = [&](auto... args) {
            std::snprintf(want, sizeof want, format.c_str(), args...);
            got = F(format.c_str(), args...);
            wide = F(wideFormat.c_str(), args...);
        };
        // Star arguments come before the value, width ahead of precision, matching the order in
        // which printf consumes them. With a single star, the one int passed must be the one that
        // star stands for.
        auto withStars = [&](auto value) {
            if (starWidth && starPrecision) {
                both(width, precision, value);
            } else if (starWidth || starPrecision) {
                both(starWidth ? width : precision, value);
            } else {
                both(value);
            }
        };
        if (floating) {
            withStars(d);
        } else {
            withStars(n);
        }
        // ASSERT stops at the first mismatch and prints the generated format, rather than
        // reporting thousands of related failures.
        ASSERT_EQ(got, want) << format;
        // Number output is plain ASCII, so widening the narrow result character by character gives
        // the exact text the wide format must produce.
        ASSERT_EQ(wide, std::wstring(got.begin(), got.end())) << format;
    }
}

TEST(FormatEngine, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore. The
    // German locale matters because its decimal separator is a comma.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    // EXPECT rather than ASSERT, so a failure still reaches the line that restores the locale for
    // later tests.
    EXPECT_EQ(F("%.2f", 1.5), "1.50");
    EXPECT_EQ(F(L"%.2f", 1.5), L"1.50");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FormatEngine, PositionalArguments) {
    // One argument may serve several roles if its type agrees: in %2$*1$d|%3$.*1$f the 6 is first
    // the width of 42, then the precision of 2.5, giving "    42|2.500000".
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {F("%2$s-%1$s", "a", "b"), "b-a"},
        {F("%1$s%1$s%2$d", "x", 3), "xx3"},
        {F("%2$*1$d|%3$.*1$f", 6, 42, 2.5), "    42|2.500000"},
        {F("%1$-4s|", "ab"), "ab  |"},
        {F("%3$c%2$c%1$c", 'a', 'b', 'c'), "cba"},
        {F("%1$lld %2$.1f", 1LL << 40, 0.25), "1099511627776 0.2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(F(L"%2$s-%1$s", L"a", L"b"), L"b-a");
    EXPECT_EQ(F(L"%2$5.1f|%1$-3d|", 7, 2.25), L"  2.2|7  |");
}

TEST(FormatEngine, WideFormatTakesWideTextForSAndC) {
    // Precision counts wide characters of output here, not source bytes: %.3S of the UTF-8 text
    // keeps the u-umlaut, a and b, which are four bytes. That literal is split in two so the hex
    // escape does not absorb the following "abc". Null text pointers print as "(null)".
    struct Case {
        std::wstring got;
        const wchar_t* want;
    } cases[] = {
        {F(L"%s|%c|%ls|%lc", L"wide", L'w', L"also", L'x'), L"wide|w|also|x"},
        {F(L"%S|%C|%hs|%hc", "narrow", 'n', "h", 'h'), L"narrow|n|h|h"},
        // an explicit width wins over the upper-case letter's swap
        {F(L"%lS|%lC|%hS|%hC", L"wide", L'w', "n", 'n'), L"wide|w|n|n"},
        {F(L"%S", "gr\xC3\xBC\xC3\x9F"), L"gr\u00FC\u00DF"},
        {F(L"%.2s|%5s|%-5S|%.3S", L"abc", L"ab", "ab",
           "\xC3\xBC"
           "abc"),
         L"ab|   ab|ab   |\u00FCab"},
        {F(L"%s", L"\U0001F600"), L"\U0001F600"},
        {F(L"%s %S", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)),
         L"(null) (null)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatEngine, NarrowFormatTakesNarrowTextForSAndC) {
    // In narrow output the precision counts bytes: under %.3ls the a takes one and the first
    // u-umlaut two, so the limit of 3 is used up before the second. The zero flag pads text too,
    // hence 000ab.
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {F("%s|%c|%hs|%hc", "narrow", 'n', "h", 'h'), "narrow|n|h|h"},
        {F("%S|%C|%ls|%lc", L"wide", L'w', L"l", L'l'), "wide|w|l|l"},
        {F("%hS|%hC|%lS|%lC", "n", 'n', L"wide", L'w'), "n|n|wide|w"},
        {F("%ls", L"gr\u00FC\u00DF"), "gr\xC3\xBC\xC3\x9F"},
        // a precision never cuts a multi-byte character in half
        {F("%.3ls|", L"a\u00FC\u00FC"), "a\xC3\xBC|"},
        {F("%.3s|%05s", "abcdef", "ab"), "abc|000ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatEngine, TextOfTheOtherWidthFollowsTheAnsiCodePage) {
    WexoTest::ScopedAnsiCodePage codePage(1252);
    // Stops before the conversions if the code page could not be confirmed, as the bytes below
    // mean these characters in 1252: 0xFC is a single byte there, where the UTF-8 tests expect
    // two.
    ASSERT_NE(codePage.Previous(), 0u);
    EXPECT_EQ(F(L"%S|%hc", "gr\xFC\xDF", '\xE9'), L"gr\u00FC\u00DF|\u00E9");
    EXPECT_EQ(F("%ls|%.2ls", L"\u00FC\u20AC", L"abc"), "\xFC\x80|ab");
}

TEST(FormatEngine, StringPrecisionDoesNotReadPastIt) {
    // With exactly three elements and no terminator, looking for the end of the text before
    // applying the precision would read outside the array.
    const char raw[3] = {'a', 'b', 'c'};  // not terminated
    EXPECT_EQ(F("%.3s", raw), "abc");
    const wchar_t wraw[2] = {L'x', L'y'};
    EXPECT_EQ(F(L"%.2s", wraw), L"xy");
}

TEST(FormatEngine, RejectsBadFormats) {
    // A %n that was carried out would store a character count through the pointer, so the value 7
    // must survive all the calls below.
    int target = 7;
    // Some entries are well formed on their own but unusable as a whole: %2$s leaves argument 1
    // without a type, so the list cannot be stepped past it, and %1$d%1$s gives one argument two
    // types.
    const char* rejected[] = {
        "%n",       "abc%n",  "%d%n",          "%1$n",      "%",    "abc%",
        "%0$s",     "%101$d", "%1$s%s",        "%s%1$s",    "%2$s", "%1$d%3$d",
        "%1$d%1$s", "%*1$d",  "%1$*d",         "%y",        "%Ld",  "%hp",
        "%llS",     "%5",     "%99999999999d", "%1$s %0$s",
    };
    for (const char* format : rejected) {
        EXPECT_EQ(F(format, &target, &target, &target), "<rejected>") << format;
    }
    EXPECT_EQ(target, 7);
    EXPECT_EQ(F(L"%n", &target), L"<rejected>");
    EXPECT_EQ(F(L"%0$s", L"x"), L"<rejected>");
    EXPECT_EQ(target, 7);

    std::string out = "kept";
    // Value-initialised without va_start, so nothing may be fetched from it; the null format has
    // to be refused first.
    va_list none{};
    EXPECT_FALSE(FormatToString(out, static_cast<const char*>(nullptr), none));
}

TEST(FormatEngine, TooLongOutputIsRejected) {
    // Each width fits an int, but together they need 4294967294 characters, beyond INT_MAX. The
    // total has to be caught while measuring, before memory of that size is requested.
    EXPECT_EQ(F("%2147483647d%2147483647d", 1, 2), "<rejected>");
}

TEST(FormatEngine, MeasureThenPrintIntoAnExactBuffer) {
    auto run = [](char* out, int room, const char* format, ...) {
        va_list args;
        va_start(args, format);
        Formatter<char> f;
        EXPECT_TRUE(f.Load(format, args));
        // The list may end here because Load has already fetched the arguments. Text arguments are
        // still held as pointers, so the strings themselves must outlive Measure and Print.
        va_end(args);
        const int n = f.Measure();
        return std::make_pair(n, f.Print(out, room));
    };
    char buf[8];
    // The filler makes a write past the given room visible.
    std::memset(buf, 'z', sizeof buf);
    // The full text "ab-12345" has 8 characters. A room of 4 leaves space for 3 and the
    // terminator, so buf[4] must keep its filler.
    auto [n, printed] = run(buf, 4, "%s-%d", "ab", 12345);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(printed, 3);  // cut to the room, terminated
    EXPECT_STREQ(buf, "ab-");
    EXPECT_EQ(buf[4], 'z');
}

TEST(MessageFormat, ConvertsTheNotation) {
    // Digits are taken as far as they run, so %12x is argument 12 followed by a literal x. In %%%1
    // the first two signs pair off and the third starts the directive. %0 is converted here
    // without complaint and refused later by the formatter.
    struct Case {
        const char* message;
        const char* want;
    } cases[] = {
        {"Hello %1, you have %2!d! items%n", "Hello %1$s, you have %2$d items\n"},
        {"%1!-5s!|", "%1$-5s|"},
        {"100%% done", "100%% done"},
        {"%%1", "%%1"},
        {"%%%1", "%%%1$s"},
        {"a%.b%!", "a.b!"},
        {"50% off", "50 off"},
        {"% lead", " lead"},
        {"%t%r", "\t\r"},
        {"%1%2", "%1$s%2$s"},
        {"%12x", "%12$sx"},
        {"%1!08.3f!", "%1$08.3f"},
        {"%1!*.*I64d!", "%1$*.*I64d"},
        {"%1!ls! %2!Lg! %3!p! %4!hhx!", "%1$ls %2$Lg %3$p %4$hhx"},
        {"%1!d", "%1!d"},                // unclosed: passes through
        {"%1!q!", "%1!q!"},              // not a specification
        {"%1!------d!", "%1!------d!"},  // more than five flags
        {"%0", "%0$s"},
        {"%", "%"},
        {"%%%%", "%%%%"},
        {"%x", "%x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertMessageFormat(c.message), c.want) << c.message;
        std::wstring wide(c.message, c.message + std::strlen(c.message));
        std::wstring want(c.want, c.want + std::strlen(c.want));
        EXPECT_EQ(ConvertMessageFormat(wide.c_str()), want) << c.message;
    }
}

using WexoPlatform::WexoStringA;
using WexoPlatform::WexoStringW;

template <typename T>
std::basic_string<T> S(const WexoPlatform::WexoStringT<T>& s) {
    // Uses the stored length instead of searching for the terminator, so a wrong length shows up
    // in the comparison.
    return {s.GetString(), static_cast<size_t>(s.GetLength())};
}

TEST(StringFormat, FormatAndAppendFormat) {
    WexoStringW w;
    w.Format(L"%2$s-%1$s", L"a", L"b");
    EXPECT_EQ(S(w), L"b-a");
    w.Format(L"%s=%d", WexoStringW(L"key"), 5);  // strings of the class pass as their text
    EXPECT_EQ(S(w), L"key=5");
    WexoStringA a("x");
    a.AppendFormat("%d", 42);
    EXPECT_EQ(S(a), "x42");
    a.AppendFormat("%s|%S", "n", L"w");
    EXPECT_EQ(S(a), "x42n|w");
    EXPECT_EQ(a.GetAllocLength(), a.GetLength());  // one exact allocation per call
}

TEST(StringFormat, EmptyResultsKeepTheSharedBlock) {
    const WexoStringW nil;
    WexoStringW w(L"old");
    w.Format(L"");
    // Compares addresses, not text: an empty result must return to the block a default-constructed
    // string uses, not own an empty buffer.
    EXPECT_EQ(w.GetString(), nil.GetString());
    w = L"old";
    w.Format(L"%s", L"");
    EXPECT_EQ(w.GetString(), nil.GetString());

    const WexoStringA original("shared");
    WexoStringA copy = original;
    copy.AppendFormat("");
    // Appending nothing must not detach the copy from the block it shares with the original.
    EXPECT_EQ(copy.GetString(), original.GetString());
}

TEST(StringFormat, RejectedFormatsLeaveFormatEmptyAndAppendUnchanged) {
    int target = 1;
    // The pointers passed for %s and %d are never read as such, because each of these formats is
    // rejected as a whole before anything is printed.
    for (const wchar_t* format : {L"%n", L"a%n", L"%0$s", L"50%", L"%1$s%s", L"%2$d"}) {
        WexoStringW w(L"before");
        w.Format(format, &target, &target);
        EXPECT_TRUE(w.IsEmpty()) << format;
        WexoStringW shared(L"before");
        WexoStringW copy = shared;
        copy.AppendFormat(format, &target, &target);
        EXPECT_EQ(S(copy), L"before") << format;
        // Equal addresses show that a rejected append also leaves the sharing intact, not merely
        // the text.
        EXPECT_EQ(copy.GetString(), shared.GetString()) << format;
    }
    WexoStringW m(L"before");
    // The notation becomes %0$s, whose argument number 0 is out of range, so the rejection comes
    // from the formatter and empties the string.
    m.FormatMessage(L"%0", L"x");
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(target, 1);
}

TEST(StringFormat, ArgumentsMayPointIntoTheStringItself) {
    WexoStringW w(L"name");
    w.Format(L"%s.bak", w.GetString());
    EXPECT_EQ(S(w), L"name.bak");
    // Four copies of the 8-character text make 32 characters, so the result outgrows the source.
    // The old buffer must stay readable until the new text is complete.
    w.Format(L"%s%s%s%s", w.GetString(), w.GetString(), w.GetString(), w.GetString());
    EXPECT_EQ(S(w), L"name.bakname.bakname.bakname.bak");
    WexoStringA a("ab");
    a.AppendFormat("%s%s", a.GetString(), a.GetString());
    EXPECT_EQ(S(a), "ababab");
    // Here the format itself lives in the string being replaced, so it too must remain valid until
    // printing ends.
    WexoStringA f("%d!");
    f.Format(f.GetString(), 7);
    EXPECT_EQ(S(f), "7!");
}

TEST(StringFormat, FormatMessage) {
    WexoStringW w;
    w.FormatMessage(L"Hello %1, you have %2!d! items%n", L"Bob", 3);
    EXPECT_EQ(S(w), L"Hello Bob, you have 3 items\n");
    w.FormatMessage(L"%1!-5s!|", L"ab");
    EXPECT_EQ(S(w), L"ab   |");
    w.FormatMessage(L"%%%1", L"x");
    EXPECT_EQ(S(w), L"%x");
    // Arguments are fetched in numbered order whatever their order in the text: the double is
    // number 1 and is passed first, though it prints last.
    w.FormatMessage(L"%2 %1!.2f!", 1.5, L"y");
    EXPECT_EQ(S(w), L"y 1.50");

    WexoStringA a;
    a.FormatMessage("%1 and %1", "narrow");
    EXPECT_EQ(S(a), "narrow and narrow");
    struct Case {
        const char* message;
        const char* want;
    } cases[] = {
        {"100%% done", "100% done"}, {"%%1", "%1"},       {"a%.b%!", "a.b!"},
        {"50% off", "50 off"},       {"% lead", " lead"}, {"%t%r", "\t\r"},
    };
    for (const auto& c : cases) {
        // None of these messages refers to an argument, and a surplus one is no reason for
        // rejection. The results also show the second stage at work: %% survives the conversion
        // and becomes a single percent sign when printed.
        a.FormatMessage(c.message, "unused");
        EXPECT_EQ(S(a), c.want) << c.message;
    }
}

}  // namespace
