/*
 * Cuts text into pieces, reads and writes numbers, raises the number at the end of a name, and
 * matches or replaces with PCRE2. The splitters walk the text once and copy each piece out;
 * Split<double> feeds such pieces to DblFromString. MakeUniqueName calls SplitTrailingNumber once,
 * then IncrementNumberText for each candidate that is refused. A Regex compiles its pattern in the
 * constructor and keeps the result behind a shared pointer to const; each match brings its own
 * MatchData, so matching changes no shared state. RegexMatch and RegexReplace are thin wrappers
 * around that class.
 */
#include "foundation/strings/string_utils.h"

// Must come before pcre2.h, which picks its types and function names by it. With 32, PCRE2_SPTR
// points to four-byte units, so the casts from wchar_t below need a wchar_t of that size.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <regex>

#include "platform/win/c_locale.h"

namespace WexoUtils::String {
namespace {

using WexoStringViewW = WexoPlatform::WexoStringViewT<wchar_t>;

// The range from TAB to CR also takes in LF, VT and FF. A negative char turns into a huge value in
// the cast to uint32_t and so is no space.
bool IsSpace(uint32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The C runtime's atoi family: the value saturates at the limits of R.
template <typename R, typename T>
R ToInt(const T* p) {
    if (!p) return 0;
    while (IsSpace(static_cast<uint32_t>(*p))) ++p;
    bool negative = false;
    // The post-increment steps over either sign, but just once: "- 5" then stops at the blank and
    // gives 0.
    if (*p == T('+') || *p == T('-')) negative = *p++ == T('-');
    // For int this is 2147483647. The value kMax + 1 marks overflow, and it is also the exact
    // magnitude of the lowest negative number.
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<R>::max());
    uint64_t value = 0;
    // Past the limit the value stays at kMax + 1; it is never multiplied beyond 64 bits.
    for (; *p >= T('0') && *p <= T('9'); ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - T('0'));
        // The test comes before the multiplication, so value * 10 + digit fits in 64 bits even for
        // int64_t. For int, "2147483648" reaches 214748364, passes the test and ends at kMax + 1;
        // further digits leave it there.
        value = value > kMax / 10 ? kMax + 1 : std::min(value * 10 + digit, kMax + 1);
    }
    // "-2147483648" arrives as kMax + 1 and takes the first branch, which is its exact value.
    // Anything smaller in magnitude can be negated as int64_t without overflow.
    if (negative)
        return value > kMax ? std::numeric_limits<R>::min()
                            : static_cast<R>(-static_cast<int64_t>(value));
    return value > kMax ? std::numeric_limits<R>::max() : static_cast<R>(value);
}

}  // namespace

std::vector<WexoStringW> Split(const wchar_t* text, wchar_t separator, bool trim,
                               bool removeEmpty) {
    std::vector<WexoStringW> pieces;
    if (!text) return pieces;
    auto add = [&](const wchar_t* start, const wchar_t* end) {
        // Tested before trimming, so a piece of blanks survives removeEmpty and may come out
        // empty: " , x" with both flags gives "" and "x".
        if (removeEmpty && start == end) return;
        WexoStringW piece(start, static_cast<int32_t>(end - start));
        if (trim) piece.Trim();
        pieces.push_back(std::move(piece));
    };
    const wchar_t* start = text;
    const wchar_t* p = text;
    for (; *p; ++p) {
        if (separator != 0 && *p == separator) {
            add(start, p);
            start = p + 1;
        }
    }
    // The last piece has no separator after it. This call also makes "" yield one empty piece, and
    // "a," yield "a" and "".
    add(start, p);
    return pieces;
}

template <>
std::vector<double> Split<double>(const wchar_t* text, wchar_t separator) {
    std::vector<double> values;
    // A blank piece is trimmed to "" and still read, as 0, so " ,1" gives 0 and 1, while ",1"
    // gives just 1.
    for (const WexoStringW& piece : Split(text, separator, true, true)) {
        values.push_back(DblFromString(piece));
    }
    return values;
}

std::pair<WexoStringW, WexoStringW> SplitAtFirst(const wchar_t* text, wchar_t separator,
                                                 bool trim) {
    if (!text) return {};
    // A separator of 0 must not reach wcschr: it would find the terminator, and at + 1 would then
    // point past the end of the text.
    const wchar_t* at = separator != 0 ? std::wcschr(text, separator) : nullptr;
    std::pair<WexoStringW, WexoStringW> parts;
    if (at) {
        parts.first = WexoStringW(text, static_cast<int32_t>(at - text));
        parts.second = WexoStringW(at + 1);
    } else {
        parts.first = WexoStringW(text);
    }
    if (trim) {
        parts.first.Trim();
        parts.second.Trim();
    }
    return parts;
}

std::vector<WexoStringA> SplitNarrow(const char* text, char separator) {
    std::vector<WexoStringA> pieces;
    if (!text) return pieces;
    const char* start = text;
    const char* p = text;
    for (;; ++p) {
        // The terminator counts as a cut too, so the last piece goes through the same code. The
        // break has to come before start moves past it.
        if (*p == 0 || (separator != 0 && *p == separator)) {
            if (p != start) pieces.emplace_back(start, static_cast<int32_t>(p - start));
            if (*p == 0) break;
            start = p + 1;
        }
    }
    return pieces;
}

std::pair<WexoStringA, WexoStringA> SplitKeyValue(const char* text) {
    if (!text) return {};
    const char* at = std::strchr(text, '=');
    if (!at) return {WexoStringA(text), WexoStringA()};
    // Later '=' signs stay in the value: "a=b=c" gives "a" and "b=c".
    return {WexoStringA(text, static_cast<int32_t>(at - text)), WexoStringA(at + 1)};
}

std::pair<WexoStringW, WexoStringW> SplitTrailingNumber(WexoStringW name) {
    const wchar_t* s = name.GetString();
    // Two walks back from the end: over the blanks, then over the digits. Without digits the
    // blanks still go to the second part, so "Tray  " gives "Tray" and "  ", and the two parts
    // joined are always the name again.
    size_t end = std::wcslen(s);
    while (end > 0 && s[end - 1] == L' ') --end;
    size_t base = end;
    while (base > 0 && s[base - 1] >= L'0' && s[base - 1] <= L'9') --base;
    const int32_t baseLength = static_cast<int32_t>(base);
    return {name.Left(baseLength), name.Right(name.GetLength() - baseLength)};
}

void IncrementNumberText(WexoStringW& number) {
    number.TrimRight(L' ');
    if (number.IsEmpty()) {
        number = L"1";
        return;
    }
    // Adds with carry from the right. The loop needs no bound of its own, since the step at index
    // 0 returns in either branch.
    for (int32_t i = number.GetLength() - 1;; --i) {
        wchar_t c = number[i];
        // A character that is no digit counts as 0 and is overwritten: in "a9" the 9 becomes 0,
        // and the carry turns the 'a' into 1.
        if (c < L'0' || c > L'9') c = L'0';
        if (c < L'9') {
            number.SetAt(i, static_cast<wchar_t>(c + 1));
            return;
        }
        number.SetAt(i, L'0');
        if (i == 0) {
            // The carry left the first digit, so the text grows by one: "99" is "00" here and
            // becomes "100".
            number.Insert(0, L'1');
            return;
        }
    }
}

WexoStringW MakeUniqueName(WexoStringW name,
                           WexoUtils::Delegate<bool(const WexoStringW&)> isTaken) {
    auto [base, number] = SplitTrailingNumber(std::move(name));
    WexoStringW candidate = base + WexoStringViewW(number);
    // Ends only when isTaken answers false, so it must do so for some number. A name without
    // digits starts at 1: "Tray", then "Tray1", then "Tray2".
    while (isTaken(candidate)) {
        IncrementNumberText(number);
        candidate = base + WexoStringViewW(number);
    }
    return candidate;
}

int IntFromString(const WexoStringW& text) { return ToInt<int>(text.GetString()); }

int64_t Int64FromString(const WexoStringW& text) { return ToInt<int64_t>(text.GetString()); }

int IntFromCString(const char* text) { return ToInt<int>(text); }

int64_t Int64FromCString(const char* text) { return ToInt<int64_t>(text); }

double DblFromCString(const char* text) {
    if (!text) return 0;
    // strtod takes its decimal separator from the current locale, so this guard must be alive
    // while strtod runs.
    const Platform::Win32::ScopedCLocale c;
    return std::strtod(text, nullptr);
}

double DblFromString(const WexoStringW& text) {
    // Only ASCII can belong to a number, so the text is read narrowly up to the first other
    // character.
    const wchar_t* p = text.GetString();
    std::string ascii;
    // The cut is harmless to the number: "1.5" followed by U+00A0 reads as 1.5, and a text
    // starting with such a character leaves "" and gives 0.
    for (; *p && static_cast<uint32_t>(*p) < 0x80; ++p) ascii += static_cast<char>(*p);
    const Platform::Win32::ScopedCLocale c;
    return std::strtod(ascii.c_str(), nullptr);
}

WexoStringA DblToString(double value) {
    if (std::isnan(value)) return WexoStringA("NaN");
    if (std::isinf(value)) return WexoStringA(value < 0 ? "-Infinity" : "Infinity");
    // -0.0 compares equal to 0, so its sign is dropped here.
    if (value == 0) return WexoStringA("0");
    // to_chars writes as printf's "%.15g" does in the C locale, without switching locales.
    char text[32];
    // The longest result has 22 characters: a sign, 15 digits, a point and an exponent such as
    // "e-308". to_chars writes no terminator, so the length has to come from the returned pointer.
    char* const end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
    std::replace(text, end, 'e', 'E');
    return WexoStringA(text, static_cast<int32_t>(end - text));
}

WexoStringA BoolToString(bool value) { return WexoStringA(value ? "true" : "false"); }

// ---- regular expressions

namespace {

// Enough for any sane pattern on long subjects; catastrophic backtracking stops here.
constexpr uint32_t kMatchLimit = 10'000'000;
// PCRE2 counts this limit in KiB, so a match may use up to 64 MiB of heap.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

std::regex_constants::error_type ErrorType(int code) {
    switch (code) {
        case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
        case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS:
            return std::regex_constants::error_paren;
        case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
            return std::regex_constants::error_brack;
        case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
        case PCRE2_ERROR_QUANTIFIER_TOO_BIG:
            return std::regex_constants::error_badbrace;
        case PCRE2_ERROR_QUANTIFIER_INVALID:
            return std::regex_constants::error_badrepeat;
        case PCRE2_ERROR_CLASS_RANGE_ORDER:
            return std::regex_constants::error_range;
        case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE:
            return std::regex_constants::error_backref;
        default:
            // Codes without a case of their own land here, a lone backslash at the end of a
            // pattern among them.
            return std::regex_constants::error_escape;
    }
}

struct MatchData {
    // Sized from the pattern: one pair of offsets for the whole match and one for each capture
    // group.
    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

}  // namespace

struct Regex::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    // Also runs when compilation failed and both pointers are null, which the PCRE2 free functions
    // accept.
    ~Compiled() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }

    // Runs one match; false when there is none, std::regex_error past the limits.
    bool Match(const wchar_t* text, size_t length, size_t start, uint32_t options,
               MatchData& md) const {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text), length, start, options,
                                   md.data, context);
        if (rc >= 0) return true;
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        // Every negative code except "no match" ends here, not just the two limits.
        throw std::regex_error(std::regex_constants::error_complexity);
    }
};

Regex::Regex(const wchar_t* pattern)
    : Regex(pattern, pattern ? static_cast<int32_t>(std::wcslen(pattern)) : 0) {}

Regex::Regex(const wchar_t* pattern, int32_t length) {
    // The other constructor passes a null pattern on with length 0, so both report it here.
    if (!pattern) throw std::regex_error(std::regex_constants::error_escape);
    auto compiled = std::make_shared<Compiled>();
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    // ECMAScript: '$' only at the very end, '.' stops at CR as well as LF.
    pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern),
                                   static_cast<PCRE2_SIZE>(length < 0 ? 0 : length),
                                   PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX, &error, &offset, cc);
    // Freed before the result is checked, so the throw below leaks nothing.
    pcre2_compile_context_free(cc);
    if (!compiled->code) throw std::regex_error(ErrorType(error));
    compiled->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(compiled->context, kMatchLimit);
    pcre2_set_heap_limit(compiled->context, kHeapLimitKiB);
    compiled_ = std::move(compiled);
}

bool Regex::FullMatch(const wchar_t* text, int32_t length) const {
    static const wchar_t kEmpty[] = L"";
    MatchData md(compiled_->code);
    // PCRE2_ENDANCHORED makes the matcher go back for another alternative when one stops short:
    // "a|abc" on "abc" first tries "a", then succeeds with "abc".
    return compiled_->Match(text ? text : kEmpty, text && length > 0 ? length : 0, 0,
                            PCRE2_ANCHORED | PCRE2_ENDANCHORED, md);
}

std::wstring Regex::ReplaceAll(const wchar_t* text, const wchar_t* replacement) const {
    std::wstring out;
    if (!text) text = L"";
    if (!replacement) replacement = L"";
    const size_t length = std::wcslen(text);
    MatchData md(compiled_->code);
    // Includes the whole match as group 0, so a pattern with one pair of parentheses gives 2.
    const uint32_t groups = pcre2_get_ovector_count(md.data);
    size_t position = 0;  // where the next search starts
    size_t copied = 0;    // text before this is in out
    uint32_t options = 0;
    // Position may equal length, so that an empty match at the very end is found: "x*" on "abc"
    // with "-" gives "-a-b-c-".
    while (position <= length) {
        if (!compiled_->Match(text, length, position, options, md)) {
            // With no options set the search covered all the rest of the text, so nothing is left
            // to find.
            if (options == 0) break;
            // no non-empty match at an empty match's end: step over one character
            options = 0;
            ++position;
            continue;
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
        const size_t begin = ov[0];
        const size_t end = ov[1];
        out.append(text + copied, begin - copied);
        for (const wchar_t* r = replacement; *r; ++r) {
            // A '$' that ends the replacement has nothing to select and is written as it stands.
            if (*r != L'$' || r[1] == 0) {
                out += *r;
                continue;
            }
            const wchar_t c = r[1];
            if (c == L'$') {
                out += L'$';
                ++r;
            } else if (c == L'&') {
                out.append(text + begin, end - begin);
                ++r;
            } else if (c == L'`') {
                out.append(text, begin);
                ++r;
            } else if (c == L'\'') {
                out.append(text + end, length - end);
                ++r;
            } else if (c >= L'0' && c <= L'9') {
                uint32_t group = c - L'0';
                ++r;
                // A second digit is always taken: "$12" means group 12 even if the pattern has
                // fewer groups, and then adds nothing.
                if (r[1] >= L'0' && r[1] <= L'9') {
                    group = group * 10 + (r[1] - L'0');
                    ++r;
                }
                // A group that took no part in the match has unset offsets, which must not be used
                // as positions. It adds nothing.
                if (group < groups && ov[2 * group] != PCRE2_UNSET) {
                    out.append(text + ov[2 * group], ov[2 * group + 1] - ov[2 * group]);
                }
            } else {
                // Writes just the '$'; the next round writes the character after it, so "$x" stays
                // "$x".
                out += L'$';
            }
        }
        copied = end;
        position = end;
        // After an empty match the same place is tried again, but only for a non-empty match
        // starting right there. Without this the loop would find the same empty match forever.
        options = begin == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
    out.append(text + copied, length - copied);
    return out;
}

bool RegexMatch(const wchar_t* text, int32_t textLength, const wchar_t* pattern,
                int32_t patternLength) {
    // Compiles the pattern on every call, so a bad pattern throws whatever the text is.
    return Regex(pattern, patternLength).FullMatch(text, textLength);
}

std::wstring RegexReplace(const wchar_t* text, const Regex& expression,
                          const wchar_t* replacement) {
    return expression.ReplaceAll(text, replacement);
}

const WexoStringW& kstrStartOfTextSymbol() {
    static const WexoStringW symbol(L"\u2402");
    return symbol;
}

const WexoStringW& kstrEndOfTextSymbol() {
    static const WexoStringW symbol(L"\u2403");
    return symbol;
}

}  // namespace WexoUtils::String
