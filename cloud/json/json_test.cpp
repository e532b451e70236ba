/*
 * Runs the JSON reader and writer over tables of texts and values, with one loop per table
 * checking success, stopping position and text written back. Many parse results are judged by
 * passing them through the writer, so a change to the writer's text can fail the parse tests too.
 * Number checks compare bit patterns rather than values. Two tests also hand written text to a
 * Python process, so that reader and writer cannot pass merely by agreeing with each other. The
 * numeric locale is the one piece of process state changed, and a scope object puts it back.
 */
#include "cloud/json/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/text/conversions.h"
#include "tests/peer_process.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Wide;

using Json::Array;
using Json::Object;
using Json::String;
using WexoUtils::Any;

// Boxes a value on the heap because Array::Append and Object::Insert are given their elements as
// owning pointers here.
std::unique_ptr<Any> V(Any value) { return std::make_unique<Any>(std::move(value)); }

// A back of null does not say that a null was read: a scalar that failed leaves an empty value,
// and 1e999 succeeds as an infinity, and both are written as null. Only ok tells these apart.
struct ParseCase {
    const wchar_t* text;
    bool ok;
    int end;              // position after the call
    const wchar_t* back;  // the output written back; partial containers on failure
};

// Text after a value is never looked at, so several cases end in junk on purpose.
const ParseCase kParseCases[] = {
    // Literals: any letter case, nothing after them examined, the first letter on failure.
    {L"TRUE", true, 4, L"true"},
    {L"tRuE", true, 4, L"true"},
    {L"Null", true, 4, L"null"},
    {L"FaLsEy", true, 5, L"false"},
    {L"{\"a\":TRUE,\"b\":Null}", true, 19, L"{\"a\":true,\"b\":null}"},
    {L"tru", false, 0, L"null"},
    {L"[nul]", false, 1, L"[]"},
    {L"x", false, 0, L"null"},
    {L"", false, 0, L"null"},
    {L" \t\r\n", false, 4, L"null"},
    // Objects: commas optional and repeatable; the first value of a key wins.
    {L"{}", true, 2, L"{}"},
    {L"{\"a\":1 \"b\":2}", true, 13, L"{\"a\":1,\"b\":2}"},
    {L"{,\"a\":1,,}", true, 10, L"{\"a\":1}"},
    {L"{\"a\":1,}", true, 8, L"{\"a\":1}"},
    {L"{\"a\":1,\"a\":2}", true, 13, L"{\"a\":1}"},
    {L"{ \"a\" : [ ] , \"b\" : { } }", true, 25, L"{\"a\":[],\"b\":{}}"},
    {L"{\"a\" 1}", false, 5, L"{}"},
    {L"{\"a\":1,\"b\":x}", false, 11, L"{\"a\":1}"},
    {L"{1:2}", false, 1, L"{}"},
    {L"{\"a\":1", false, 6, L"{\"a\":1}"},
    // Arrays: a trailing comma, no empty elements.
    {L"[]", true, 2, L"[]"},
    {L"[1,2,]", true, 6, L"[1,2]"},
    {L" [ 1 , 2 ] ", true, 10, L"[1,2]"},
    {L"[1] and more words", true, 3, L"[1]"},
    {L"[1 2]", false, 3, L"[1]"},
    {L"[,1]", false, 1, L"[]"},
    {L"[1,,2]", false, 3, L"[1]"},
    {L"[[1],[2,[3", false, 10, L"[[1]]"},
    // Strings.
    {L"\"\"", true, 2, L"\"\""},
    {LR"("\u0041")", true, 8, L"\"A\""},
    {LR"("\u41")", true, 6, LR"("\\u41")"},
    {LR"("\q")", true, 4, LR"("\\q")"},
    {LR"("\"\\\/\b\f\n\r\t")", true, 18, LR"("\"\\/\b\f\n\r\t")"},
    {LR"("a\"b" x)", true, 6, LR"("a\"b")"},
    {L"\"a\tb\"", true, 5, L"\"a\\tb\""},
    {L"\"a\nb\"", false, 2, L"null"},
    {L"\"a\rb\"", false, 2, L"null"},
    {L"[\"abc", false, 5, L"[]"},
    {L"\"abc\\", false, 5, L"null"},
    {LR"("\ud83d\ude00")", true, 14, L"\"\U0001F600\""},
    {LR"("\uD83D\uDE00")", true, 14, L"\"\U0001F600\""},
    {LR"("\ud800")", true, 8, L"\"\xd800\""},
    {LR"("\ud83dx")", true, 9, L"\"\xd83dx\""},
    {LR"("\ude00\ud83d")", true, 14, L"\"\xde00\xd83d\""},
    {LR"("\ud83d\u0041")", true, 14,
     L"\"\xd83d"
     L"A\""},
    {LR"("\u0000")", true, 8, LR"("\u0000")"},
    // Positions count characters, also beyond the Basic Multilingual Plane.
    {L"[\"\U0001F600\" x]", false, 5, L"[\"\U0001F600\"]"},
    // Numbers: leading zeros allowed, every number a double.
    {L"-0.5e1", true, 6, L"-5"},
    {L"007", true, 3, L"7"},
    {L"1.5E+2", true, 6, L"150"},
    {L"25e-1", true, 5, L"2.5"},
    {L"-0", true, 2, L"-0"},
    {L"1e999", true, 5, L"null"},
    {L"-1e999", true, 6, L"null"},
    {L"0e999", true, 5, L"0"},
    {L"1.", false, 2, L"null"},
    {L"1.e5", false, 2, L"null"},
    {L"+1", false, 0, L"null"},
    {L"1e", false, 2, L"null"},
    {L"1e+", false, 3, L"null"},
    {L"-", false, 1, L"null"},
    {L"-a", false, 1, L"null"},
    {L".5", false, 0, L"null"},
};

// Output is compared on failure as well, which pins down what a partial container keeps. For
// [[1],[2,[3 reading stops at 10, the end of the text, and only [[1]] remains: an inner array
// joins its parent once it is complete, so the unfinished [2,[3 is dropped.
TEST(JsonParseTest, Cases) {
    for (const ParseCase& c : kParseCases) {
        // Declared inside the loop so that nothing a previous case produced can show up in the
        // output of a failing one.
        Any out;
        int position = 0;
        EXPECT_EQ(Json::Parse(c.text, position, out), c.ok) << c.text;
        EXPECT_EQ(position, c.end) << c.text;
        EXPECT_EQ(Wide(Json::ToString(out)), c.back) << c.text;
    }
}

// The pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A length of 1 needs a wchar_t wide
// enough for that value. Code page 65001 is UTF-8, where two surrogates encoded separately would
// give six bytes instead of four.
TEST(JsonParseTest, EscapedPairGivesOneCharacterOfFourUtf8Bytes) {
    Any out;
    int position = 0;
    ASSERT_TRUE(Json::Parse(LR"("\ud83d\ude00")", position, out));
    const String& text = out.Get<String>();
    ASSERT_EQ(text.GetLength(), 1);
    EXPECT_EQ(std::string(WexoUtils::String::WideToMultiByte(text, 65001).GetString()),
              "\xF0\x9F\x98\x80");
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal, and allows no rounding tolerance.
std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(JsonParseTest, NumbersReadAsTheNearestDouble) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        // An owning string, since some texts are assembled at run time from hundreds of repeated
        // digits.
        std::wstring text;
        double value;
    };
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even neighbour
    // 2^53. 2e-324 lies below half the smallest subnormal, so it becomes zero. The cases with 400
    // zeros and a large exponent require digits and exponent to be combined before the range is
    // judged: a 1 in decimal place 401 times 1e401 is exactly 1.
    const Case cases[] = {
        {L"0.1", 0.1},
        {L"123.456789", 123.456789},
        {L"0.30000000000000004", 0.30000000000000004},
        {L"1e-20", 1e-20},
        {L"1e300", 1e300},
        {L"9007199254740993", 9007199254740992.0},
        {L"2.2250738585072014e-308", 2.2250738585072014e-308},
        {L"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {L"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {L"007.50", 7.5},
        {L"-0", -0.0},
        // Past the range of doubles: an infinity or a zero, with the sign.
        {L"1e999", kInf},
        {L"-1e99999999999999999999", -kInf},
        {L"1" + std::wstring(400, L'0'), kInf},
        {L"1e-999", 0.0},
        {L"-1e-999", -0.0},
        {L"2e-324", 0.0},
        // Long digit runs are read whole.
        {L"0." + std::wstring(400, L'9'), 1.0},
        {L"0." + std::wstring(400, L'0') + L"1", 0.0},
        {L"0." + std::wstring(400, L'0') + L"1e401", 1.0},
        {L"1" + std::wstring(400, L'0') + L"e-400", 1.0},
    };
    for (const Case& c : cases) {
        Any out;
        int position = 0;
        ASSERT_TRUE(Json::Parse(c.text.c_str(), position, out)) << c.text;
        EXPECT_EQ(position, static_cast<int>(c.text.size())) << c.text;
        // Whole numbers must arrive as double too; there is no separate integer kind, and
        // Get<double> below depends on it.
        ASSERT_TRUE(out.IsTypeCompatible<double>()) << c.text;
        EXPECT_EQ(Bits(out.Get<double>()), Bits(c.value)) << c.text << " " << out.Get<double>();
    }
}

// One position is carried through successive calls, each starting where the last one stopped: the
// array ends at 17, the blank there is skipped, the string ends at 21 and the number at 25, the
// end of the text.
TEST(JsonParseTest, StartsAtThePositionAndReplacesTheOutput) {
    const wchar_t* text = L"xx [1, {\"k\":\"v\"}] \"s\" 2.5";
    // Starts out holding a string, so the first call has to replace a value of another type.
    Any out(String(L"old"));
    int position = 2;
    ASSERT_TRUE(Json::Parse(text, position, out));
    EXPECT_EQ(Wide(Json::ToString(out)), L"[1,{\"k\":\"v\"}]");
    EXPECT_EQ(position, 17);
    ASSERT_TRUE(Json::Parse(text, position, out));
    EXPECT_EQ(Wide(out.Get<String>()), L"s");
    ASSERT_TRUE(Json::Parse(text, position, out));
    EXPECT_EQ(out.Get<double>(), 2.5);
    EXPECT_EQ(position, 25);
    // Only the terminating NUL is left, so the call fails and the position must not move past it.
    EXPECT_FALSE(Json::Parse(text, position, out));
    EXPECT_EQ(position, 25);

    // A negative position and a null text must be reported as failures instead of being read from.
    position = -1;
    EXPECT_FALSE(Json::Parse(text, position, out));
    position = 0;
    EXPECT_FALSE(Json::Parse(nullptr, position, out));

    // The parts start on their opening character.
    position = 3;
    Array array;
    ASSERT_TRUE(Json::ParseArray(text, position, array));
    EXPECT_EQ(array.Size(), 2u);
    String s;
    position = 18;
    ASSERT_TRUE(Json::ParseString(text, position, s));
    EXPECT_EQ(Wide(s), L"s");
    double number = 0;
    position = 22;
    ASSERT_TRUE(Json::ParseNumber(text, position, number));
    EXPECT_EQ(number, 2.5);
    Object object;
    // Offset 7 is the brace inside the array, so the object is read by itself without its
    // surroundings.
    position = 7;
    ASSERT_TRUE(Json::ParseObject(text, position, object));
    EXPECT_EQ(Json::GetString(object, L"k", L""), String(L"v"));
}

// Replies come from the network: nesting is bounded, never a stack overflow.
TEST(JsonParseTest, DeepNestingFailsAtTheLevelPastTheLimit) {
    struct Case {
        std::wstring open;
        std::wstring close;
    };
    const Case cases[] = {{L"[", L"]"}, {L"{\"a\":", L"}"}};
    for (const Case& c : cases) {
        // The text only opens containers and never closes them, so the failure has to come from
        // the depth limit long before the text ends.
        std::wstring hostile;
        for (int i = 0; i < 100000; ++i) hostile += c.open;
        Any out;
        int position = 0;
        EXPECT_FALSE(Json::Parse(hostile.c_str(), position, out));
        // With 512 levels allowed, the bracket that fails is the 513th, which starts after 512
        // complete openings: offset 512 for arrays, and 512 * 5 = 2560 for objects, whose opening
        // is five characters long.
        EXPECT_EQ(position, static_cast<int>(Json::kMaxParseDepth * c.open.size()));
        // Just the outermost container is left, and it is empty, because no inner level was
        // completed and added to its parent.
        EXPECT_EQ(Wide(Json::ToString(out)), c.open == L"[" ? L"[]" : L"{}");

        // The counterpart at exactly the limit: 512 levels around a 0 must parse. The text is
        // already in the writer's compact form, so it can be compared directly with what is
        // written back.
        std::wstring deepest;
        for (int i = 0; i < Json::kMaxParseDepth; ++i) deepest += c.open;
        deepest += L"0";
        for (int i = 0; i < Json::kMaxParseDepth; ++i) deepest += c.close;
        position = 0;
        ASSERT_TRUE(Json::Parse(deepest.c_str(), position, out));
        EXPECT_EQ(position, static_cast<int>(deepest.size()));
        EXPECT_EQ(Json::ToString(out), String(deepest.c_str()));
    }
}

// Members are written in the order they were inserted, and the expected text in WriteCases depends
// on that order.
Object PartsObject() {
    Array array;
    array.Append(V(1.0));
    array.Append(V(2.5));
    array.Append(V(String(L"x\ny")));
    Object object;
    object.Insert(L"a", V(std::move(array)));
    object.Insert(L"b", V(Json::Null));
    return object;
}

struct WriteCase {
    Any value;
    const wchar_t* text;
};

// Builds the table anew on each call. A null pointer as a member and a member holding an empty
// value are separate cases, and both are written as null.
std::vector<WriteCase> WriteCases() {
    Object withNull;
    withNull.Insert(L"n", nullptr);
    withNull.Insert(L"e", V(Any()));
    withNull.Insert(L"q\"", V(true));
    // Strings containing a NUL are given with a length, since the terminator would otherwise cut
    // them short. The narrow case expects the bytes C3 A9 to become the single character E9, so
    // the ANSI code page has to be UTF-8 where this runs. 1e20 is integral and written in full,
    // while 1e-7 takes an exponent of two digits. Any(5) holds an int, a kind the writer does not
    // know, hence null.
    return {
        {Any(PartsObject()), L"{\"a\":[1,2.5,\"x\\ny\"],\"b\":null}"},
        {Any(std::move(withNull)), L"{\"n\":null,\"e\":null,\"q\\\"\":true}"},
        {Any(Object()), L"{}"},
        {Any(Array()), L"[]"},
        {Any(String(L"a/b")), L"\"a/b\""},
        {Any(String(L"a\"b\\c")), L"\"a\\\"b\\\\c\""},
        {Any(String(L"\b\t\n\f\r")), L"\"\\b\\t\\n\\f\\r\""},
        {Any(String(L"\x01\x1f\x0b", 3)), L"\"\\u0001\\u001f\\u000b\""},
        {Any(String(L"\0", 1)), L"\"\\u0000\""},
        {Any(String(L"\x7f\x80\xe9\U0001F600 ")), L"\"\x7f\x80\xe9\U0001F600 \""},
        {Any(WexoPlatform::WexoStringT<char>("caf\xc3\xa9 \"\x01")), L"\"caf\xe9 \\\"\\u0001\""},
        {Any(3.0), L"3"},
        {Any(-3.0), L"-3"},
        {Any(0.1), L"0.1"},
        {Any(2.5), L"2.5"},
        {Any(-0.5), L"-0.5"},
        {Any(1234567.0), L"1234567"},
        {Any(1234567.5), L"1234567.5"},
        {Any(123.456789), L"123.456789"},
        {Any(1e20), L"100000000000000000000"},
        {Any(-0.0), L"-0"},
        {Any(1e-7), L"1e-07"},
        {Any(1e-20), L"1e-20"},
        {Any(-1e-20), L"-1e-20"},
        {Any(0.1 + 0.2), L"0.30000000000000004"},
        {Any(std::numeric_limits<double>::denorm_min()), L"5e-324"},
        {Any(std::numeric_limits<double>::infinity()), L"null"},
        {Any(-std::numeric_limits<double>::infinity()), L"null"},
        {Any(std::numeric_limits<double>::quiet_NaN()), L"null"},
        {Any(true), L"true"},
        {Any(false), L"false"},
        {Any(Json::Null), L"null"},
        {Any(), L"null"},
        {Any(5), L"null"},
    };
}

// Number text must not follow the process locale.
class ScopedNumericLocale {
public:
    // Passing nullptr only queries the current name. The result is copied into old_ before the
    // body sets the new locale, because a later setlocale call may overwrite the returned text.
    explicit ScopedNumericLocale(const char* name) : old_(std::setlocale(LC_NUMERIC, nullptr)) {
        ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so later
    // tests see the locale they expect.
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, old_.c_str()); }
    // False when the system lacks the named locale; setlocale then returns null and leaves the
    // current one in force.
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

TEST(JsonWriteTest, Cases) {
    // German writes the decimal point as a comma, so formatting that followed the locale would
    // turn 0.1 into 0,1 and break the JSON. The German locale must be installed, or the test fails
    // at the check below.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ScopedNumericLocale scoped(locale);
        ASSERT_TRUE(scoped.ok()) << locale;
        for (const WriteCase& c : WriteCases()) {
            EXPECT_EQ(Wide(Json::ToString(c.value)), c.text) << locale << " " << c.text;
            // Starts non-empty to show that Write appends and leaves earlier content alone.
            std::vector<wchar_t> out{L'>'};
            Json::Write(out, c.value);
            EXPECT_EQ(std::wstring(out.begin(), out.end()), std::wstring(L">") + c.text);
        }
    }
}

// Long texts are scanned in blocks: an escape is found wherever it falls.
TEST(JsonWriteTest, EscapesAnywhereInALongText) {
    // Moves a single character that needs escaping through all 48 offsets, so it meets the start,
    // middle and end of a block as well as any remainder after the last full block.
    for (std::size_t at = 0; at < 48; ++at) {
        // The quotation mark has a two-character escape; 0x1f is the highest control character and
        // takes the six-character form.
        for (const wchar_t c : {L'"', L'\x1f'}) {
            std::wstring text(48, L'a');
            text[at] = c;
            const std::wstring escaped = c == L'"' ? L"\\\"" : L"\\u001f";
            // At the last offset substr(48) starts exactly at the end of the string, which is
            // allowed and gives an empty tail.
            const std::wstring expected =
                L"\"" + text.substr(0, at) + escaped + text.substr(at + 1) + L"\"";
            EXPECT_EQ(Wide(Json::ToString(Any(String(text.c_str())))), expected) << at;
            // The narrow writer gets the same text. Every character is ASCII, so narrowing loses
            // nothing and the code page does not affect the result.
            std::vector<wchar_t> out;
            Json::Write(out, Any(WexoPlatform::WexoStringT<char>(
                                 std::string(text.begin(), text.end()).c_str())));
            EXPECT_EQ(std::wstring(out.begin(), out.end()), expected) << at;
        }
    }
}

TEST(JsonWriteTest, EscapeSharesTextThatNeedsNone) {
    const String plain(L"plain / text \x7f");
    // Both sides are pointers, so this compares addresses: the result must share the input's
    // buffer, not merely equal it.
    EXPECT_EQ(Json::Escape(plain).GetString(), plain.GetString());
    const WexoPlatform::WexoStringT<char> narrow("plain");
    EXPECT_EQ(Json::Escape(narrow).GetString(), narrow.GetString());
    EXPECT_EQ(Wide(Json::Escape(String(L"a\"b"))), L"a\\\"b");
    // Where char is signed, 0xff is negative, and a plain comparison with 0x20 would take it for a
    // control character. It has to pass through unchanged.
    EXPECT_EQ(std::string(Json::Escape(WexoPlatform::WexoStringT<char>("\x1f\xff")).GetString()),
              "\\u001f\xff");
    // A lone backslash at the end has nothing to escape and is kept.
    EXPECT_EQ(Wide(Json::Unescape(String(L"\\n\\u004a\\"))), L"\nJ\\");
}

TEST(JsonWriteTest, CanonicalTextsRoundTrip) {
    // Each text is already in the form the writer produces, with no blanks and shortest numbers,
    // so it must come back character for character. The keys z, a, m show that order is kept and
    // not sorted.
    const wchar_t* texts[] = {
        L"{\"a\":[1,2.5,\"x\\ny\"],\"b\":null}",
        L"[[],{},[[[true]]],{\"\":{\"\":false}}]",
        L"{\"z\":1,\"a\":2,\"m\":{\"b\":\"\\u0001\\\"\\\\\"}}",
        L"[-0.001,100000000000000000000,\"\U0001F600\"]",
    };
    for (const wchar_t* text : texts) {
        Any first;
        int position = 0;
        ASSERT_TRUE(Json::Parse(text, position, first)) << text;
        const String written = Json::ToString(first);
        EXPECT_EQ(Wide(written), text);
        Any second;
        position = 0;
        ASSERT_TRUE(Json::Parse(written, position, second)) << text;
        EXPECT_TRUE(first == second) << text;
    }
}

std::string Utf8(const String& text) {
    return WexoTest::Narrow(WexoUtils::String::WideToMultiByte(text, 65001));
}

// Doubles of every kind: random bit patterns, subnormals, integers near 2^53 and the extremes.
std::vector<double> SampleDoubles() {
    // Chosen edges: 9007199254740993.0 is itself rounded to 2^53 by the compiler, 1e22 is the
    // largest power of ten a double holds exactly and 1e23 the first it does not, and the last
    // entry is the largest subnormal.
    std::vector<double> values = {
        0.0,
        -0.0,
        1e-20,
        -1e-20,
        9007199254740993.0,
        9007199254740994.0,
        1e300,
        -1e300,
        1e22,
        1e23,
        0.1,
        1234567.5,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min() - std::numeric_limits<double>::denorm_min(),
    };
    // A fixed seed gives the same sequence on every run, so a failing value can be reproduced.
    std::mt19937_64 random(20260328);
    // The size picks the kind of the next number and does not advance when a pattern is rejected,
    // so the same kind is drawn again and the thirds stay even.
    while (values.size() < 3000) {
        const std::uint64_t bits = random();
        // A third each: any pattern, subnormals, numbers of modest size with fractions.
        double x = std::bit_cast<double>(bits);
        // The mask keeps the sign and the 52 fraction bits and clears the exponent, which makes
        // the number subnormal or zero.
        if (values.size() % 3 == 1) x = std::bit_cast<double>(bits & 0x800fffffffffffffull);
        // Gives multiples of 1/1024 from -1000000 to just under 953125.
        if (values.size() % 3 == 2) x = static_cast<double>(bits % 2000000000) / 1024.0 - 1e6;
        // Infinities and NaNs are dropped because the writer turns them into null, which cannot
        // read back as a number.
        if (std::isfinite(x)) values.push_back(x);
    }
    return values;
}

TEST(JsonNumberRoundTripTest, WrittenTextReadsBackToTheSameDouble) {
    const std::vector<double> values = SampleDoubles();
    Array array;
    for (double x : values) {
        const String text = Json::ToString(Any(x));
        Any back;
        int position = 0;
        ASSERT_TRUE(Json::Parse(text, position, back)) << Wide(text);
        ASSERT_TRUE(back.IsTypeCompatible<double>()) << Wide(text);
        EXPECT_EQ(Bits(back.Get<double>()), Bits(x)) << Wide(text);
        array.Append(V(x));
    }

    // Python reads the same numbers from the whole document.
    WexoTest::TempDir dir;
    const auto path = dir.Write("numbers.json", Utf8(Json::ToString(Any(std::move(array)))));
    // Python's repr prints the shortest text that reads back to the same double, so the printed
    // lines carry exactly what Python read, one value per line in array order.
    const auto python = WexoTest::RunPython(R"(
import json, sys
for value in json.load(open(sys.argv[1])):
    print(repr(float(value)))
)",
                                            {path.string()});
    ASSERT_EQ(python.status, 0) << python.output;
    std::size_t line = 0, at = 0;
    for (; line < values.size(); ++line) {
        const std::size_t end = python.output.find('\n', at);
        // Fewer lines than values means Python stopped early; without this check the offsets below
        // would run past the output.
        ASSERT_NE(end, std::string::npos) << "python stopped at " << line;
        double read = 0;
        // from_chars ignores the locale and rounds to the nearest double, so the comparison does
        // not go through the parser under test.
        const auto result =
            std::from_chars(python.output.data() + at, python.output.data() + end, read);
        ASSERT_EQ(result.ec, std::errc()) << python.output.substr(at, end - at);
        // JSON's integer -0 is Python's int 0: only the sign of a zero may differ.
        EXPECT_TRUE(read == values[line] && (read == 0 || Bits(read) == Bits(values[line])))
            << python.output.substr(at, end - at) << " for " << values[line];
        at = end + 1;
    }
    // Nothing may follow the line of the last value.
    EXPECT_EQ(at, python.output.size());
}

// Documents every JSON reader must accept, of every kind of value, string escape and blank.
struct ValidCase {
    const wchar_t* text;
    bool firstKeyWins = false;  // a repeated key, which Python reads as its last value
};

// The flag is set just where a repeated key has two different values; the case that repeats the
// same value means the same to both readers.
const ValidCase kValidCases[] = {
    {L"[[]   ]"},
    {L"[\"\"]"},
    {L"[]"},
    {L"[\"a\"]"},
    {L"[false]"},
    {L"[null, 1, \"1\", {}]"},
    {L"[null]"},
    {L"[1\n]"},
    {L" [1]"},
    {L"[1,null,null,null,2]"},
    {L"[2] "},
    {L"[[[[[[[[[[[[[[[[[[[[\"deep\"]]]]]]]]]]]]]]]]]]]]"},
    {L"[123e65]"},
    {L"[0e+1]"},
    {L"[0e1]"},
    {L"[ 4]"},
    {L"[-0.000000000000000000000000000000000000000000000000000000000000000000000000000001]\n"},
    {L"[20e1]"},
    {L"[-0]"},
    {L"[-1]"},
    {L"[-0.0]"},
    {L"[1E22]"},
    {L"[1E-2]"},
    {L"[1E+2]"},
    {L"[123e-45]"},
    {L"[123.456e78]"},
    {L"[1e-2]"},
    {L"[1e+2]"},
    {L"[123]"},
    {L"[123.456789]"},
    {L"[-9223372036854775809]"},
    {L"[100000000000000000000]"},
    {L"{\"asd\":\"sdf\", \"dfg\":\"fgh\"}"},
    {L"{\"asd\":\"sdf\"}"},
    {L"{\"a\":\"b\",\"a\":\"c\"}", true},
    {L"{\"a\":\"b\",\"a\":\"b\"}"},
    {L"{}"},
    {L"{\"\":0}"},
    {L"{\"foo\\u0000bar\": 42}"},
    {L"{ \"min\": -1.0e+28, \"max\": 1.0e+28 }"},
    {L"{\"x\":[{\"id\": \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"}], \"id\": \"xxxx\"}"},
    {L"{\"a\":[]}"},
    {L"{\"title\":\"\\u041f\\u043e\\u043b\\u0442\\u043e\\u0440\\u0430 \\u0417\\u0435\\u043c\"}"},
    {L"{\n\"a\": \"b\"\n}"},
    {L"{\"a\" : \"b\" , \"c\" : [ true , false , null ] }\r\n"},
    {LR"(["\u0060\u012a\u12AB"])"},
    {LR"(["\uD801\udc37"])"},
    {LR"(["\ud83d\ude39\ud83d\udc8d"])"},
    {LR"(["\"\\\/\b\f\n\r\t"])"},
    {LR"(["\\u0000"])"},
    {LR"(["\""])"},
    {LR"(["a/*b*/c/*d//e"])"},
    {LR"(["\\a"])"},
    {LR"(["\\n"])"},
    {LR"(["\u0012"])"},
    {LR"(["\uFFFF"])"},
    {LR"(["\uDBFF\uDFFF"])"},
    {LR"(["new\u00A0line"])"},
    {LR"(["\u0000"])"},
    {LR"(["\u002c"])"},
    {LR"(["\u005C"])"},
    {LR"(["\u0022"])"},
    {LR"(["\u200B\u2028\u2064\uFDD0\uFFFE"])"},
    {L"[\"\u03c0\u2342\u3234\u2342\"]"},
    {L"[\"\U0001BFFF\U0010FFFF\U0001D11E\"]"},
    {L"[\"\u20ac\x7f\"]"},
    {L"[\"asd \"]"},
    {L"\" \""},
    {L"\"asd\""},
    {L"false"},
    {L"true"},
    {L"null"},
    {L"42"},
    {L"-0.1"},
    {L" [] "},
    {L"\t\r\n[\t\r\n1\t\r\n,\t\r\n{\t\r\n\"k\"\t\r\n:\t\r\n2\t\r\n}\t\r\n]\t\r\n"},
};

// Parse accepts any text after a value, so its success does not prove the document was read whole.
// This checks what is left, and an empty rest counts as blank.
bool OnlyBlanks(const wchar_t* text) {
    for (; *text; ++text)
        if (*text != L' ' && *text != L'\t' && *text != L'\n' && *text != L'\r') return false;
    return true;
}

TEST(JsonValidDocumentsTest, ParseAndWriteBackStably) {
    std::string pairs;
    for (const ValidCase& c : kValidCases) {
        Any first;
        int position = 0;
        ASSERT_TRUE(Json::Parse(c.text, position, first)) << c.text;
        EXPECT_TRUE(OnlyBlanks(c.text + position)) << c.text << " stopped at " << position;
        const String written = Json::ToString(first);
        Any second;
        position = 0;
        ASSERT_TRUE(Json::Parse(written, position, second)) << c.text;
        EXPECT_EQ(position, written.GetLength()) << c.text;
        EXPECT_TRUE(first == second) << c.text;
        // Writing the reparsed value must give the same text again, so one pass through the writer
        // already reaches the final form.
        EXPECT_EQ(Wide(Json::ToString(second)), Wide(written)) << c.text;
        // Each text is closed by a NUL, added as a char because a "\0" literal would append
        // nothing. NUL can serve as the separator since the texts hold that character only as an
        // escape.
        if (!c.firstKeyWins) pairs += Utf8(c.text) + '\0' + Utf8(written) + '\0';
    }

    // What we write means to Python what the original means, every number read as a double.
    WexoTest::TempDir dir;
    const auto path = dir.Write("pairs", pairs);
    // The text after the final separator is empty and is cut off by [:-1]; originals then sit at
    // even indexes and written texts at odd ones. Reading integers as float is needed because
    // -9223372036854775809 becomes the double -9223372036854775808 on our side, and Python's exact
    // integers would differ.
    const auto python = WexoTest::RunPython(R"(
import json, sys
texts = open(sys.argv[1], 'rb').read().split(b'\0')[:-1]
for original, written in zip(texts[0::2], texts[1::2]):
    if json.loads(original, parse_int=float) != json.loads(written, parse_int=float):
        print(original, written)
)",
                                            {path.string()});
    EXPECT_EQ(python.status, 0);
    // The script prints only pairs that differ, so no output means that all agree.
    EXPECT_EQ(python.output, "");
}

// Builds the expected message. The caret argument is a zero-based column, equal to the number of
// spaces before the mark, and the closing rule also ends in a line break.
std::wstring ErrorText(int line, const std::wstring& errorLine, std::size_t caret) {
    const std::wstring rule(40, L'-');
    return rule + L"\nJson parse error reading line " + std::to_wstring(line) + L":\n" + errorLine +
           L"\n" + std::wstring(caret, L' ') + L"^\n" + rule + L"\n";
}

TEST(JsonFormatParseErrorTest, Cases) {
    struct Case {
        const wchar_t* text;
        int position;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"[1,\nx]", 4, ErrorText(2, L"x]", 0)},
        {L"[1,\n\nx]", 5, ErrorText(2, L"x]", 0)},
        {L"a\r\nb\r\n\r\ncd", 9, ErrorText(3, L"cd", 1)},
        {L"{\"a\":tru}\nnext", 5, ErrorText(1, L"{\"a\":tru}", 5)},
        {L"first\nsecond", 0, ErrorText(1, L"first", 0)},
        {L"first\nsecond", -7, ErrorText(1, L"first", 0)},
        {L"ab", 10, ErrorText(1, L"ab", 2)},
        {L"", 0, ErrorText(1, L"", 0)},
        {nullptr, 3, ErrorText(1, L"", 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wide(Json::FormatParseError(c.text, c.position)), c.expected)
            << (c.text ? c.text : L"(null)") << " at " << c.position;
}

}  // namespace
