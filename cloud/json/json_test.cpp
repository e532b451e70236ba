#include "cloud/json/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/conversions.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Wide;

using Json::Array;
using Json::Object;
using Json::String;
using WexoUtils::Any;

std::unique_ptr<Any> V(Any value) { return std::make_unique<Any>(std::move(value)); }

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
    {L"1e999", true, 5, L"inf"},
    {L"-1e999", true, 6, L"-inf"},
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

TEST(JsonParseTest, Cases) {
    for (const ParseCase& c : kParseCases) {
        Any out;
        int position = 0;
        EXPECT_EQ(Json::Parse(c.text, position, out), c.ok) << c.text;
        EXPECT_EQ(position, c.end) << c.text;
        EXPECT_EQ(Wide(Json::ToString(out)), c.back) << c.text;
    }
}

TEST(JsonParseTest, EscapedPairGivesOneCharacterOfFourUtf8Bytes) {
    Any out;
    int position = 0;
    ASSERT_TRUE(Json::Parse(LR"("\ud83d\ude00")", position, out));
    const String& text = out.Get<String>();
    ASSERT_EQ(text.GetLength(), 1);
    EXPECT_EQ(std::string(WexoUtils::String::WideToMultiByte(text, 65001).GetString()),
              "\xF0\x9F\x98\x80");
}

TEST(JsonParseTest, NumbersAccumulateDigits) {
    struct Case {
        std::wstring text;
        double value;
    };
    const Case cases[] = {
        {L"0.1", 0.1},
        {L"123456789012", 123456789012.0},
        {L"1e-2", 1 * std::pow(10.0, -2.0)},
        {L"-0.5e1", -5},
        // More fraction digits than a double holds give a number, not NaN.
        {L"0." + std::wstring(400, L'9'), 1.0},
        {L"0." + std::wstring(400, L'0') + L"1", 0},
    };
    for (const Case& c : cases) {
        Any out;
        int position = 0;
        ASSERT_TRUE(Json::Parse(c.text.c_str(), position, out)) << c.text;
        ASSERT_TRUE(out.IsTypeCompatible<double>()) << c.text;
        EXPECT_NEAR(out.Get<double>(), c.value, 1e-12) << c.text;
    }
}

TEST(JsonParseTest, StartsAtThePositionAndReplacesTheOutput) {
    const wchar_t* text = L"xx [1, {\"k\":\"v\"}] \"s\" 2.5";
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
    EXPECT_FALSE(Json::Parse(text, position, out));
    EXPECT_EQ(position, 25);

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
        std::wstring hostile;
        for (int i = 0; i < 100000; ++i) hostile += c.open;
        Any out;
        int position = 0;
        EXPECT_FALSE(Json::Parse(hostile.c_str(), position, out));
        EXPECT_EQ(position, static_cast<int>(Json::kMaxParseDepth * c.open.size()));
        EXPECT_EQ(Wide(Json::ToString(out)), c.open == L"[" ? L"[]" : L"{}");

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

std::vector<WriteCase> WriteCases() {
    Object withNull;
    withNull.Insert(L"n", nullptr);
    withNull.Insert(L"e", V(Any()));
    withNull.Insert(L"q\"", V(true));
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
        {Any(1234567.5), L"1.23457e+06"},
        {Any(1e20), L"100000000000000000000"},
        {Any(1e-7), L"1e-07"},
        {Any(std::numeric_limits<double>::infinity()), L"inf"},
        {Any(-std::numeric_limits<double>::infinity()), L"-inf"},
        {Any(std::numeric_limits<double>::quiet_NaN()), L"nan"},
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
    explicit ScopedNumericLocale(const char* name) : old_(std::setlocale(LC_NUMERIC, nullptr)) {
        ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

TEST(JsonWriteTest, Cases) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ScopedNumericLocale scoped(locale);
        ASSERT_TRUE(scoped.ok()) << locale;
        for (const WriteCase& c : WriteCases()) {
            EXPECT_EQ(Wide(Json::ToString(c.value)), c.text) << locale << " " << c.text;
            std::vector<wchar_t> out{L'>'};
            Json::Write(out, c.value);
            EXPECT_EQ(std::wstring(out.begin(), out.end()), std::wstring(L">") + c.text);
        }
    }
}

TEST(JsonWriteTest, EscapeSharesTextThatNeedsNone) {
    const String plain(L"plain / text \x7f");
    EXPECT_EQ(Json::Escape(plain).GetString(), plain.GetString());
    const WexoPlatform::WexoStringT<char> narrow("plain");
    EXPECT_EQ(Json::Escape(narrow).GetString(), narrow.GetString());
    EXPECT_EQ(Wide(Json::Escape(String(L"a\"b"))), L"a\\\"b");
    EXPECT_EQ(std::string(Json::Escape(WexoPlatform::WexoStringT<char>("\x1f\xff")).GetString()),
              "\\u001f\xff");
    EXPECT_EQ(Wide(Json::Unescape(String(L"\\n\\u004a\\"))), L"\nJ\\");
}

TEST(JsonWriteTest, CanonicalTextsRoundTrip) {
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
