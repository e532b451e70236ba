#include "cloud/json/json.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"

namespace Json {

using WexoUtils::Any;
using NarrowString = WexoPlatform::WexoStringT<char>;

namespace {

// Exponent digits stop counting here: far past the range of doubles either way.
constexpr long long kExponentCap = 1'000'000'000;

// The nearest double to a number already checked against the grammar. Only a number past the
// range of doubles is refused by from_chars; `large` tells an overflow from an underflow.
double ToDouble(const wchar_t* text, std::size_t length, bool negative, bool large) {
    char local[64];
    std::string heap;
    char* chars = local;
    if (length > sizeof local) {
        heap.resize(length);
        chars = heap.data();
    }
    for (std::size_t i = 0; i < length; ++i) chars[i] = static_cast<char>(text[i]);
    double value = 0;
    const auto result = std::from_chars(chars, chars + length, value);
    if (result.ec == std::errc()) return value;
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

int ToPosition(std::size_t offset) {
    return offset > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(offset);
}

String UnescapeChars(const wchar_t* s, std::size_t n);

// Keys repeat from item to item of a reply: equal keys of one parse share one text block. Two
// ways a set, the newer first, so two keys that meet in one set do not take turns.
class KeyCache {
public:
    String Get(const wchar_t* chars, std::size_t length) {
        if (length > kLongestCached) return String(chars, static_cast<std::int32_t>(length));
        std::uint32_t hash = 2166136261u;
        for (std::size_t i = 0; i < length; ++i)
            hash = (hash ^ static_cast<std::uint32_t>(chars[i])) * 16777619u;
        if (!slots_) slots_ = std::make_unique<String[]>(kSets * 2);
        String* set = &slots_[(hash % kSets) * 2];
        if (Holds(set[0], chars, length)) return set[0];
        if (Holds(set[1], chars, length)) {
            std::swap(set[0], set[1]);
            return set[0];
        }
        set[1] = std::move(set[0]);
        set[0] = String(chars, static_cast<std::int32_t>(length));
        return set[0];
    }

private:
    static bool Holds(const String& slot, const wchar_t* chars, std::size_t length) {
        return static_cast<std::size_t>(slot.GetLength()) == length &&
               std::char_traits<wchar_t>::compare(slot.GetString(), chars, length) == 0;
    }

    static constexpr std::size_t kSets = 256;
    static constexpr std::size_t kLongestCached = 64;
    // Made with the first key, so a parse without objects pays nothing.
    std::unique_ptr<String[]> slots_;
};

// One parse over a NUL-terminated text; `at` is the offset of the next character. The members
// and elements of open containers wait on one stack each and move into their container when it
// closes, so a container's vector is allocated once at its final size.
class Reader {
public:
    Reader(const wchar_t* text, std::size_t at) : text_(text), at_(at) {}

    std::size_t At() const { return at_; }

    void SkipBlanks() {
        while (IsBlank(text_[at_])) ++at_;
    }

    bool Value(Any& out) {
        SkipBlanks();
        switch (text_[at_]) {
            case L'{':
                out = Object();
                return ObjectBody(out.Get<Object>());
            case L'[':
                out = Array();
                return ArrayBody(out.Get<Array>());
            case L'"': {
                String text;
                if (!StringBody(text)) return false;
                out = std::move(text);
                return true;
            }
            case L't':
            case L'T':
                return Literal(L"true", out, true);
            case L'f':
            case L'F':
                return Literal(L"false", out, false);
            case L'n':
            case L'N':
                return Literal(L"null", out, Null);
            default:
                if (text_[at_] == L'-' || IsDigit(text_[at_])) {
                    double number;
                    if (!NumberBody(number)) return false;
                    out = number;
                    return true;
                }
                return false;
        }
    }

    // On failure too, what was read goes into the target.
    bool ObjectBody(Object& target) {
        const std::size_t base = members_.size();
        const bool ok = ObjectMembers();
        const std::size_t count = members_.size() - base;
        target.Reserve(target.Size() + count);
        for (std::size_t i = base; i < members_.size(); ++i)
            target.Insert(members_[i].first, std::move(members_[i].second));
        members_.resize(base);
        return ok;
    }

    bool ArrayBody(Array& target) {
        const std::size_t base = items_.size();
        const bool ok = ArrayItems();
        target.Reserve(target.Size() + (items_.size() - base));
        for (std::size_t i = base; i < items_.size(); ++i) target.Append(std::move(items_[i]));
        items_.resize(base);
        return ok;
    }

    bool StringBody(String& target) {
        std::size_t start;
        bool escaped;
        if (!ScanString(start, escaped)) return false;
        const std::size_t length = at_ - 1 - start;
        target = escaped ? UnescapeChars(text_ + start, length)
                         : String(text_ + start, static_cast<std::int32_t>(length));
        return true;
    }

    // The grammar is checked here; the value is the nearest double to the digits, and a number
    // past the range of doubles becomes an infinity or a zero of its sign.
    bool NumberBody(double& target) {
        const std::size_t start = at_;
        const bool negative = text_[at_] == L'-';
        if (negative) ++at_;
        if (!IsDigit(text_[at_])) return false;
        // The decimal order of the leading digit, to tell overflow from underflow.
        long long order = 0;
        bool seenNonZero = false;
        for (; IsDigit(text_[at_]); ++at_) {
            seenNonZero = seenNonZero || text_[at_] != L'0';
            if (seenNonZero) ++order;
        }
        if (text_[at_] == L'.') {
            ++at_;
            if (!IsDigit(text_[at_])) return false;
            for (; IsDigit(text_[at_]); ++at_) {
                if (seenNonZero) continue;
                if (text_[at_] != L'0')
                    seenNonZero = true;
                else
                    --order;
            }
        }
        if (text_[at_] == L'e' || text_[at_] == L'E') {
            ++at_;
            const bool negativeExponent = text_[at_] == L'-';
            if (negativeExponent || text_[at_] == L'+') ++at_;
            if (!IsDigit(text_[at_])) return false;
            long long exponent = 0;
            for (; IsDigit(text_[at_]); ++at_)
                if (exponent < kExponentCap) exponent = exponent * 10 + (text_[at_] - L'0');
            order += negativeExponent ? -exponent : exponent;
        }
        target = ToDouble(text_ + start, at_ - start, negative, order > 0);
        return true;
    }

private:
    bool ObjectMembers() {
        if (!Enter()) return false;
        ++at_;
        for (;;) {
            SkipBlanks();
            const wchar_t c = text_[at_];
            if (c == L'"') {
                std::size_t start;
                bool escaped;
                if (!ScanString(start, escaped)) return false;
                const std::size_t length = at_ - 1 - start;
                String key = escaped ? UnescapeChars(text_ + start, length)
                                     : keys_.Get(text_ + start, length);
                SkipBlanks();
                if (text_[at_] != L':') return false;
                ++at_;
                auto value = std::make_unique<Any>();
                if (!Value(*value)) return false;
                members_.emplace_back(std::move(key), std::move(value));
            } else if (c == L',') {
                ++at_;
            } else if (c == L'}') {
                ++at_;
                return Leave();
            } else {
                return false;
            }
        }
    }

    bool ArrayItems() {
        if (!Enter()) return false;
        ++at_;
        for (;;) {
            SkipBlanks();
            if (text_[at_] == L']') {
                ++at_;
                return Leave();
            }
            auto value = std::make_unique<Any>();
            if (!Value(*value)) return false;
            items_.push_back(std::move(value));
            SkipBlanks();
            if (text_[at_] == L',')
                ++at_;
            else if (text_[at_] != L']')
                return false;
        }
    }

    // Steps over a string from its opening quotation mark and leaves the position after the
    // closing one; the content is text_[start, at_ - 1).
    bool ScanString(std::size_t& start, bool& escaped) {
        start = ++at_;
        escaped = false;
        for (;;) {
            const wchar_t c = text_[at_];
            if (c == L'\\' && text_[at_ + 1] != 0) {
                at_ += 2;
                escaped = true;
            } else if (c == 0 || c == L'\n' || c == L'\r') {
                return false;
            } else if (c == L'"') {
                ++at_;
                return true;
            } else {
                ++at_;
            }
        }
    }

    template <class T>
    bool Literal(const wchar_t* word, Any& out, T value) {
        std::size_t n = 0;
        for (; word[n]; ++n) {
            const wchar_t c = text_[at_ + n];
            if (c != word[n] && c != word[n] - (L'a' - L'A')) return false;
        }
        at_ += n;
        out = value;
        return true;
    }

    // The reader recurses per level; the limit keeps hostile nesting off the stack.
    bool Enter() {
        if (depth_ >= kMaxParseDepth) return false;
        ++depth_;
        return true;
    }
    bool Leave() {
        --depth_;
        return true;
    }

    const wchar_t* text_;
    std::size_t at_;
    int depth_ = 0;
    KeyCache keys_;
    std::vector<std::pair<String, std::unique_ptr<Any>>> members_;
    std::vector<std::unique_ptr<Any>> items_;
};

// Runs one of the reader's steps from a caller's position and stores where it stopped.
template <class Step>
bool RunFrom(const wchar_t* text, int& position, Step step) {
    if (!text || position < 0) return false;
    Reader reader(text, static_cast<std::size_t>(position));
    const bool ok = step(reader);
    position = ToPosition(reader.At());
    return ok;
}

// The escape table for wide characters or for narrow bytes taken unsigned.
template <class C>
bool NeedsEscape(C c) {
    using U = std::make_unsigned_t<C>;
    return static_cast<U>(c) < 0x20 || c == C('"') || c == C('\\');
}

template <class C>
void AppendEscaped(std::vector<C>& out, C c) {
    using U = std::make_unsigned_t<C>;
    const auto u = static_cast<U>(c);
    const char* pair = nullptr;
    switch (u) {
        case 0x08:
            pair = "\\b";
            break;
        case 0x09:
            pair = "\\t";
            break;
        case 0x0a:
            pair = "\\n";
            break;
        case 0x0c:
            pair = "\\f";
            break;
        case 0x0d:
            pair = "\\r";
            break;
        case '"':
            pair = "\\\"";
            break;
        case '\\':
            pair = "\\\\";
            break;
        default:
            break;
    }
    if (pair) {
        out.push_back(C(pair[0]));
        out.push_back(C(pair[1]));
        return;
    }
    if (u < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        for (C x : {C('\\'), C('u'), C('0'), C('0'), C(kHex[u >> 4]), C(kHex[u & 15])})
            out.push_back(x);
        return;
    }
    out.push_back(c);
}

// Appends the escaped form of text[first..length); text[first] is the first that needs it.
template <class C>
void EscapeFrom(std::vector<C>& out, const C* text, std::size_t first, std::size_t length) {
    out.insert(out.end(), text, text + first);
    for (std::size_t i = first; i < length; ++i) {
        if (NeedsEscape(text[i]))
            AppendEscaped(out, text[i]);
        else
            out.push_back(text[i]);
    }
}

template <class C>
std::size_t FirstToEscape(const C* text, std::size_t length) {
    std::size_t i = 0;
    // Blocks without an early exit inside, which the compiler turns into vector compares.
    constexpr std::size_t kBlock = 16;
    for (; i + kBlock <= length; i += kBlock) {
        bool any = false;
        for (std::size_t k = 0; k < kBlock; ++k) any |= NeedsEscape(text[i + k]);
        if (any) break;
    }
    while (i < length && !NeedsEscape(text[i])) ++i;
    return i;
}

template <class S>
S EscapeString(const S& text) {
    using C = typename S::XCHAR;
    const auto length = static_cast<std::size_t>(text.GetLength());
    const std::size_t first = FirstToEscape(text.GetString(), length);
    if (first == length) return text;
    std::vector<C> out;
    out.reserve(length + length / 10);
    EscapeFrom(out, text.GetString(), first, length);
    return S(out.data(), static_cast<std::int32_t>(out.size()));
}

void AppendAscii(std::vector<wchar_t>& out, const char* text) {
    for (; *text; ++text) out.push_back(static_cast<wchar_t>(*text));
}

void AppendQuotedWide(std::vector<wchar_t>& out, const wchar_t* text, std::size_t length) {
    out.push_back(L'"');
    const std::size_t first = FirstToEscape(text, length);
    if (first == length)
        out.insert(out.end(), text, text + length);
    else
        EscapeFrom(out, text, first, length);
    out.push_back(L'"');
}

void AppendQuotedNarrow(std::vector<wchar_t>& out, const NarrowString& text) {
    const NarrowString escaped = EscapeString(text);
    const String wide =
        WexoUtils::String::MultiByteToWide(escaped.GetString(), escaped.GetLength(), CP_ACP);
    out.push_back(L'"');
    out.insert(out.end(), wide.GetString(), wide.GetString() + wide.GetLength());
    out.push_back(L'"');
}

// Integral values in full without exponent, others as the shortest text that reads back to the
// same double; JSON has no spelling for infinities and NaN. The C locale's spelling whatever the
// process's.
void AppendNumber(std::vector<wchar_t>& out, double x) {
    if (!std::isfinite(x)) {
        AppendAscii(out, "null");
        return;
    }
    // The largest double has 309 integral digits.
    char buffer[400];
    const auto result = x == std::floor(x) ? std::to_chars(buffer, buffer + sizeof buffer, x,
                                                           std::chars_format::fixed, 0)
                                           : std::to_chars(buffer, buffer + sizeof buffer, x);
    for (const char* c = buffer; c != result.ptr; ++c) out.push_back(static_cast<wchar_t>(*c));
}

// The JSON kinds in the writer's order of tests; an Any holds one of them or something else.
enum class Kind { Other, Wide, Narrow, Object, Number, Bool, Array };

Kind KindOf(const Any* value) {
    if (!value || value->IsEmpty()) return Kind::Other;
    static const std::type_info* const kKinds[] = {&typeid(String), &typeid(NarrowString),
                                                   &typeid(Object), &typeid(double),
                                                   &typeid(bool),   &typeid(Array)};
    const std::type_info& type = value->Type();
    // Values made in this library share the type records; the names decide for the others.
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (&type == kKinds[i]) return static_cast<Kind>(i + 1);
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (type == *kKinds[i]) return static_cast<Kind>(i + 1);
    return Kind::Other;
}

// The held value of a kind KindOf has found, without testing the type again.
template <class T>
const T& Held(const Any* value) {
    return static_cast<const Any::Holder<T, false, false>*>(value->GetHolder())->value_;
}

// About the length of the value's text, so the writer's vector is allocated once: strings as if
// nothing needed escaping, every number as long as its kind can be. Room reserved and not
// written is never touched.
std::size_t MeasureValue(const Any* value) {
    switch (KindOf(value)) {
        case Kind::Wide:
            return 2 + static_cast<std::size_t>(Held<String>(value).GetLength());
        case Kind::Narrow:
            return 2 + static_cast<std::size_t>(Held<NarrowString>(value).GetLength());
        case Kind::Object: {
            const Object& object = Held<Object>(value);
            std::size_t length = 2 + object.Size() * 4;  // the braces, quotes, colons and commas
            for (const Object::Member& member : object)
                length += static_cast<std::size_t>(member.first.GetLength()) +
                          MeasureValue(member.second);
            return length;
        }
        case Kind::Number: {
            const double x = Held<double>(value);
            if (x != std::floor(x)) return 24;  // "-2.2250738585072014e-308"
            return std::fabs(x) < 1e17 ? 18 : 310;
        }
        case Kind::Bool:
            return 5;
        case Kind::Array: {
            const Array& array = Held<Array>(value);
            std::size_t length = 2 + array.Size();
            for (const Any* item : array) length += MeasureValue(item);
            return length;
        }
        case Kind::Other:
            break;
    }
    return 4;
}

void WriteValue(std::vector<wchar_t>& out, const Any* value) {
    switch (KindOf(value)) {
        case Kind::Wide: {
            const String& text = Held<String>(value);
            AppendQuotedWide(out, text.GetString(), static_cast<std::size_t>(text.GetLength()));
            break;
        }
        case Kind::Narrow:
            AppendQuotedNarrow(out, Held<NarrowString>(value));
            break;
        case Kind::Object: {
            out.push_back(L'{');
            bool first = true;
            for (const Object::Member& member : Held<Object>(value)) {
                if (!first) out.push_back(L',');
                first = false;
                AppendQuotedWide(out, member.first.GetString(),
                                 static_cast<std::size_t>(member.first.GetLength()));
                out.push_back(L':');
                WriteValue(out, member.second);
            }
            out.push_back(L'}');
            break;
        }
        case Kind::Number:
            AppendNumber(out, Held<double>(value));
            break;
        case Kind::Bool:
            AppendAscii(out, Held<bool>(value) ? "true" : "false");
            break;
        case Kind::Array: {
            out.push_back(L'[');
            bool first = true;
            for (const Any* item : Held<Array>(value)) {
                if (!first) out.push_back(L',');
                first = false;
                WriteValue(out, item);
            }
            out.push_back(L']');
            break;
        }
        case Kind::Other:
            AppendAscii(out, "null");
            break;
    }
}

bool IsLineBreak(wchar_t c) { return c == L'\n' || c == L'\r'; }

}  // namespace

bool Parse(const wchar_t* text, int& position, Any& out) {
    return RunFrom(text, position, [&](Reader& r) { return r.Value(out); });
}

bool ParseObject(const wchar_t* text, int& position, Object& target) {
    return RunFrom(text, position, [&](Reader& r) { return r.ObjectBody(target); });
}

bool ParseArray(const wchar_t* text, int& position, Array& target) {
    return RunFrom(text, position, [&](Reader& r) { return r.ArrayBody(target); });
}

bool ParseString(const wchar_t* text, int& position, String& target) {
    return RunFrom(text, position, [&](Reader& r) { return r.StringBody(target); });
}

bool ParseNumber(const wchar_t* text, int& position, double& target) {
    return RunFrom(text, position, [&](Reader& r) { return r.NumberBody(target); });
}

namespace {

// Decoding never lengthens the text, so the result is written straight into one block.
String UnescapeChars(const wchar_t* s, std::size_t n) {
    // Four hexadecimal digits at s[at..at+4), or -1.
    const auto hex4 = [&](std::size_t at) -> long {
        if (at + 4 > n) return -1;
        long value = 0;
        for (std::size_t k = at; k < at + 4; ++k) {
            const int digit = HexValue(s[k]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        return value;
    };
    String result;
    wchar_t* const begin = result.GetBuffer(static_cast<std::int32_t>(n));
    wchar_t* out = begin;
    for (std::size_t i = 0; i < n;) {
        if (s[i] != L'\\' || i + 1 >= n) {
            *out++ = s[i++];
            continue;
        }
        const wchar_t next = s[i + 1];
        wchar_t decoded = 0;
        switch (next) {
            case L'"':
            case L'\\':
            case L'/':
                decoded = next;
                break;
            case L'b':
                decoded = 0x08;
                break;
            case L'f':
                decoded = 0x0c;
                break;
            case L'n':
                decoded = 0x0a;
                break;
            case L'r':
                decoded = 0x0d;
                break;
            case L't':
                decoded = 0x09;
                break;
            case L'u': {
                long unit = hex4(i + 2);
                if (unit < 0) break;
                i += 6;
                if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < n && s[i] == L'\\' &&
                    s[i + 1] == L'u') {
                    const long low = hex4(i + 2);
                    if (low >= 0xdc00 && low <= 0xdfff) {
                        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                        i += 6;
                    }
                }
                *out++ = static_cast<wchar_t>(unit);
                continue;
            }
            default:
                break;
        }
        if (next == L'u' || !decoded) {
            // Not an escape: the backslash stays and the next character is read normally.
            *out++ = s[i++];
            continue;
        }
        *out++ = decoded;
        i += 2;
    }
    const auto length = static_cast<std::int32_t>(out - begin);
    // Text made mostly of escapes is copied into a block of its own size.
    if (static_cast<std::size_t>(length) < n / 2) return String(begin, length);
    result.ReleaseBufferSetLength(length);
    return result;
}

}  // namespace

String Unescape(const String& text) {
    return UnescapeChars(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

String Escape(const String& text) { return EscapeString(text); }

NarrowString Escape(const NarrowString& text) { return EscapeString(text); }

void Write(std::vector<wchar_t>& out, const Any& value) {
    // A little over, for escapes.
    const std::size_t length = MeasureValue(&value);
    out.reserve(out.size() + length + length / 16);
    WriteValue(out, &value);
}

String ToString(const Any& value) {
    std::vector<wchar_t> out;
    Write(out, value);
    return String(out.data(), static_cast<std::int32_t>(out.size()));
}

String FormatParseError(const wchar_t* text, int position) {
    if (!text) text = L"";
    int line = 1;
    std::wstring prefix;
    std::size_t at = 0;
    const std::size_t end = position > 0 ? static_cast<std::size_t>(position) : 0;
    for (; at < end && text[at]; ++at) {
        if (IsLineBreak(text[at])) {
            if (at == 0 || !IsLineBreak(text[at - 1])) ++line;
            prefix.clear();
        } else {
            prefix.push_back(text[at]);
        }
    }
    std::size_t restEnd = at;
    while (text[restEnd] && !IsLineBreak(text[restEnd])) ++restEnd;

    static constexpr wchar_t kRule[] = L"----------------------------------------";
    std::wstring result = kRule;
    result += L"\nJson parse error reading line ";
    result += std::to_wstring(line);
    result += L":\n";
    result += prefix;
    result.append(text + at, text + restEnd);
    result += L'\n';
    result.append(prefix.size(), L' ');
    result += L"^\n";
    result += kRule;
    result += L'\n';
    return String(result.data(), static_cast<std::int32_t>(result.size()));
}

}  // namespace Json
