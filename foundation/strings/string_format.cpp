#include "foundation/strings/string_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <type_traits>

#include "foundation/strings/wexo_string.h"
#include "platform/win/c_locale.h"
#include "platform/win/codepage.h"

namespace WexoPlatform::details {
namespace {

enum class Kind : uint8_t { None, Int32, Int64, Double, LongDouble, Pointer };

using Size = FormatSize;
using Directive = FormatDirective;

Directive FreshDirective() {
    Directive d{};
    d.width = d.widthArg = d.precision = d.precisionArg = d.arg = -1;
    return d;
}

enum class Mode { Unknown, Sequential, Positional };

struct ParseState {
    Mode mode = Mode::Unknown;
    int next = 0;
};

template <typename T>
bool IsDigit(T c) {
    return c >= T('0') && c <= T('9');
}

// Reads a run of digits into value; false when the value does not fit an int.
template <typename T>
bool ReadNumber(const T*& p, int& value) {
    int64_t v = 0;
    while (IsDigit(*p)) {
        v = v * 10 + (*p - T('0'));
        if (v > INT_MAX) return false;
        ++p;
    }
    value = static_cast<int>(v);
    return true;
}

template <typename T>
bool SetMode(ParseState& st, Mode mode) {
    if (st.mode != Mode::Unknown && st.mode != mode) return false;
    st.mode = mode;
    return true;
}

// '*' or '*n$' after the star has been consumed: the argument that holds the value.
template <typename T>
bool ReadStarArg(const T*& p, ParseState& st, int& arg) {
    if (IsDigit(*p)) {
        int n = 0;
        if (!ReadNumber(p, n) || *p != T('$') || n < 1 || n > Formatter<T>::kMaxArgs) return false;
        ++p;
        if (!SetMode<T>(st, Mode::Positional)) return false;
        arg = n - 1;
        return true;
    }
    if (!SetMode<T>(st, Mode::Sequential)) return false;
    arg = st.next++;
    return true;
}

template <typename T>
bool Starts(const T* p, const char* text) {
    for (; *text; ++p, ++text) {
        if (*p != T(*text)) return false;
    }
    return true;
}

// The conversions by the arguments they take and the way they print them.
enum class Family : uint8_t { Invalid, Percent, Signed, Unsigned, Floating, Pointer, String, Char };

// The family of every ASCII conversion letter; 'n' is invalid: writing through an argument is
// never done.
constexpr std::array<Family, 128> kFamilies = [] {
    std::array<Family, 128> families{};
    const auto set = [&](const char* letters, Family family) {
        for (; *letters; ++letters) families[static_cast<unsigned char>(*letters)] = family;
    };
    set("%", Family::Percent);
    set("di", Family::Signed);
    set("uoxX", Family::Unsigned);
    set("eEfFgGaA", Family::Floating);
    set("p", Family::Pointer);
    set("sS", Family::String);
    set("cC", Family::Char);
    return families;
}();

Family FamilyOf(char conv) { return kFamilies[static_cast<unsigned char>(conv) & 0x7F]; }

// Whether a length modifier may go with a conversion of the family.
bool SizeFits(Family family, Size size) {
    switch (family) {
        case Family::Signed:
        case Family::Unsigned:
            return size != Size::LongDouble;
        case Family::String:
        case Family::Char:
            return size == Size::Default || size == Size::Short || size == Size::Long;
        case Family::Pointer:
            return size == Size::Default;
        case Family::Floating:
            return size == Size::Default || size == Size::Long || size == Size::LongDouble;
        default:  // a percent sign with flags, width or length, and every other letter
            return false;
    }
}

// An "n$" naming the directive's argument commits the format to numbered arguments, its absence
// to arguments in order.
template <typename T>
bool ParsePosition(const T*& p, Directive& d, ParseState& st) {
    const T* q = p;
    int position = 0;
    if (IsDigit(*q) && ReadNumber(q, position) && *q == T('$')) {
        if (position < 1 || position > Formatter<T>::kMaxArgs) return false;
        if (!SetMode<T>(st, Mode::Positional)) return false;
        d.arg = position - 1;
        p = q + 1;
        return true;
    }
    return SetMode<T>(st, Mode::Sequential);
}

template <typename T>
void ParseFlags(const T*& p, Directive& d) {
    for (;; ++p) {
        if (*p == T('-')) {
            d.left = true;
        } else if (*p == T('+')) {
            d.plus = true;
        } else if (*p == T(' ')) {
            d.space = true;
        } else if (*p == T('#')) {
            d.alt = true;
        } else if (*p == T('0')) {
            d.zero = true;
        } else {
            return;
        }
    }
}

// The width and the precision, each a number or a star naming its argument.
template <typename T>
bool ParseWidthAndPrecision(const T*& p, Directive& d, ParseState& st) {
    if (*p == T('*')) {
        ++p;
        if (!ReadStarArg(p, st, d.widthArg)) return false;
    } else if (IsDigit(*p) && !ReadNumber(p, d.width)) {
        return false;
    }
    if (*p != T('.')) return true;
    ++p;
    if (*p == T('*')) {
        ++p;
        return ReadStarArg(p, st, d.precisionArg);
    }
    d.precision = 0;
    return ReadNumber(p, d.precision);
}

// The length modifier: hh, h, l, ll, L, j, z, t, I64 or I32; Default for none.
template <typename T>
Size ParseLength(const T*& p) {
    switch (*p) {
        case T('h'):
            if (p[1] == T('h')) {
                p += 2;
                return Size::Char;
            }
            ++p;
            return Size::Short;
        case T('l'):
            if (p[1] == T('l')) {
                p += 2;
                return Size::LongLong;
            }
            ++p;
            return Size::Long;
        case T('L'):
            ++p;
            return Size::LongDouble;
        case T('j'):
        case T('z'):
        case T('t'):
            ++p;
            return Size::LongLong;
        case T('I'):
            if (p[1] == T('6') && p[2] == T('4')) {
                p += 3;
                return Size::LongLong;
            }
            if (p[1] == T('3') && p[2] == T('2')) {
                p += 3;
                return Size::Int32;
            }
            return Size::Default;
        default:
            return Size::Default;
    }
}

// Parses one directive; p points after its '%' and is left after it.
template <typename T>
bool ParseDirective(const T*& p, Directive& d, ParseState& st) {
    if (*p == T('%')) {
        ++p;
        d.conv = '%';
        return true;
    }
    if (!ParsePosition(p, d, st)) return false;
    ParseFlags(p, d);
    if (!ParseWidthAndPrecision(p, d, st)) return false;
    d.size = ParseLength(p);
    const T c = *p;
    if (c == T(0) || static_cast<uint32_t>(c) > 0x7F) return false;
    d.conv = static_cast<char>(c);
    ++p;
    if (!SizeFits(FamilyOf(d.conv), d.size)) return false;
    if (d.arg < 0) d.arg = st.next++;
    return true;
}

Kind KindOf(const Directive& d) {
    switch (FamilyOf(d.conv)) {
        case Family::Char:
            return Kind::Int32;
        case Family::String:
        case Family::Pointer:
            return Kind::Pointer;
        case Family::Signed:
        case Family::Unsigned:
            return d.size == Size::Long || d.size == Size::LongLong ? Kind::Int64 : Kind::Int32;
        default:
            return d.size == Size::LongDouble ? Kind::LongDouble : Kind::Double;
    }
}

template <typename T>
class Sink {
public:
    Sink(T* out, int64_t room) : out_(out), room_(room) {}

    // Whether text written now is still kept.
    bool Writing() const { return out_ && count_ < room_; }
    int64_t Count() const { return count_; }

    void Put(const T* s, size_t n) {
        if (out_ && count_ < room_) {
            std::copy_n(s, std::min<int64_t>(n, room_ - count_), out_ + count_);
        }
        count_ += static_cast<int64_t>(n);
    }
    void PutAscii(const char* s, size_t n) {
        if (out_ && count_ < room_) {
            const int64_t k = std::min<int64_t>(n, room_ - count_);
            for (int64_t i = 0; i < k; ++i) out_[count_ + i] = static_cast<T>(s[i]);
        }
        count_ += static_cast<int64_t>(n);
    }
    void Fill(T c, int64_t n) {
        if (n <= 0) return;
        if (out_ && count_ < room_) std::fill_n(out_ + count_, std::min(n, room_ - count_), c);
        count_ += n;
    }
    void Skip(int64_t n) { count_ += n; }

private:
    T* out_;
    int64_t room_;
    int64_t count_ = 0;
};

// Formats one number with snprintf (flags and precision, no width) and pads it to the width
// here, so a huge width costs no temporary text.
template <typename T, typename... A>
bool PutNumber(Sink<T>& sink, const Directive& d, int width, const char* spec, bool zeroPads,
               A... a) {
    char small[128];
    std::string big;
    const char* text = small;
    int n = std::snprintf(small, sizeof small, spec, a...);
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= sizeof small) {
        big.resize(static_cast<size_t>(n) + 1);
        std::snprintf(big.data(), big.size(), spec, a...);
        text = big.data();
    }
    const int64_t pad = static_cast<int64_t>(width) - n;
    if (pad <= 0 || d.left) {
        sink.PutAscii(text, n);
        sink.Fill(T(' '), pad);
    } else if (d.zero && zeroPads) {
        // zeros go after the sign and the radix prefix
        int prefix = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
        if (n >= prefix + 2 && text[prefix] == '0' &&
            (text[prefix + 1] == 'x' || text[prefix + 1] == 'X')) {
            prefix += 2;
        }
        sink.PutAscii(text, prefix);
        sink.Fill(T('0'), pad);
        sink.PutAscii(text + prefix, n - prefix);
    } else {
        sink.Fill(T(' '), pad);
        sink.PutAscii(text, n);
    }
    return true;
}

// The spec for snprintf: '%', flags but '0', ".*" precision, length and conversion.
void BuildSpec(char* spec, const Directive& d, const char* length, char conv) {
    char* s = spec;
    *s++ = '%';
    if (d.plus) *s++ = '+';
    if (d.space) *s++ = ' ';
    if (d.alt) *s++ = '#';
    *s++ = '.';
    *s++ = '*';
    while (*length) *s++ = *length++;
    *s++ = conv;
    *s = 0;
}

// Sign or radix prefix, zeros, digits, padded to the width as printf pads: zeros from the
// '0' flag go after the head, spaces from the width before it (or after all with '-').
template <typename T>
bool PutPaddedNumber(Sink<T>& sink, const Directive& d, int width, const char* head, int headLength,
                     int64_t zeros, const char* digits, int64_t digitCount, bool zeroPads) {
    const int64_t body = headLength + zeros + digitCount;
    if (body > INT_MAX) return false;  // what snprintf refuses with EOVERFLOW
    const int64_t pad = static_cast<int64_t>(width) - body;
    const bool padZeros = d.zero && zeroPads && !d.left;
    if (!d.left && !padZeros) sink.Fill(T(' '), pad);
    sink.PutAscii(head, static_cast<size_t>(headLength));
    if (padZeros) sink.Fill(T('0'), pad);
    sink.Fill(T('0'), zeros);
    sink.PutAscii(digits, static_cast<size_t>(digitCount));
    if (d.left) sink.Fill(T(' '), pad);
    return true;
}

void ToUpper(char* begin, char* end) {
    for (; begin != end; ++begin) {
        if (*begin >= 'a' && *begin <= 'z') *begin = static_cast<char>(*begin - 'a' + 'A');
    }
}

// d, i, u, o, x, X: the magnitude and the sign ('-', '+', ' ' or none) already chosen.
template <typename T>
bool PutInteger(Sink<T>& sink, const Directive& d, int width, int precision, uint64_t magnitude,
                char sign) {
    const int base = d.conv == 'o' ? 8 : d.conv == 'x' || d.conv == 'X' ? 16 : 10;
    char digits[24];
    int count = 0;
    if (precision != 0 || magnitude != 0) {  // a zero precision prints no digit for zero
        // the decimal overload writes two digits a step, the general one one
        const auto written = base == 10
                                 ? std::to_chars(digits, digits + sizeof digits, magnitude)
                                 : std::to_chars(digits, digits + sizeof digits, magnitude, base);
        count = static_cast<int>(written.ptr - digits);
        if (d.conv == 'X') ToUpper(digits, digits + count);
    }
    int64_t zeros = precision > count ? precision - count : 0;
    char head[3];
    int headLength = 0;
    if (sign) head[headLength++] = sign;
    if (d.alt && d.conv == 'o' && zeros == 0 && (count == 0 || digits[0] != '0')) zeros = 1;
    if (d.alt && (d.conv == 'x' || d.conv == 'X') && magnitude != 0) {
        head[headLength++] = '0';
        head[headLength++] = d.conv;
    }
    return PutPaddedNumber(sink, d, width, head, headLength, zeros, digits, count, precision < 0);
}

// e, E, f, F, g, G of a double without '#': std::to_chars writes what printf writes in the
// "C" locale, without a locale switch. Empty when the text does not fit here; the caller then
// takes the C library's road.
template <typename T>
std::optional<bool> PutDouble(Sink<T>& sink, const Directive& d, int width, int precision,
                              double value) {
    constexpr int kMaxPrecision = 600;
    if (precision > kMaxPrecision) return std::nullopt;
    const bool upper = d.conv == 'E' || d.conv == 'F' || d.conv == 'G';
    const char sign = std::signbit(value) ? '-' : d.plus ? '+' : d.space ? ' ' : 0;
    const char head[1] = {sign};
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        return PutPaddedNumber(sink, d, width, head, sign ? 1 : 0, 0, text, 3, false);
    }
    const std::chars_format style = d.conv == 'f' || d.conv == 'F'   ? std::chars_format::fixed
                                    : d.conv == 'e' || d.conv == 'E' ? std::chars_format::scientific
                                                                     : std::chars_format::general;
    char text[1024];  // 309 integer digits, the point and kMaxPrecision decimals
    const auto [end, error] = std::to_chars(text, text + sizeof text, std::fabs(value), style,
                                            precision < 0 ? 6 : precision);
    if (error != std::errc()) return std::nullopt;
    if (upper) ToUpper(text, end);
    return PutPaddedNumber(sink, d, width, head, sign ? 1 : 0, 0, text, end - text, true);
}

template <typename T>
using OtherChar = std::conditional_t<std::is_same_v<T, char>, wchar_t, char>;

int ConvertWidth(const char* s, int n, wchar_t* out, int room) {
    return MultiByteToWideChar(CP_ACP, 0, s, n, out, room);
}
int ConvertWidth(const wchar_t* s, int n, char* out, int room) {
    return WideCharToMultiByte(CP_ACP, 0, s, n, out, room, nullptr, nullptr);
}

// Text of the other width, in the ANSI code page.
template <typename From>
std::basic_string<OtherChar<From>> OtherWidth(const From* s, size_t n) {
    const int length = static_cast<int>(std::min<size_t>(n, INT_MAX));
    std::basic_string<OtherChar<From>> out;
    if (length == 0) return out;
    out.resize(static_cast<size_t>(ConvertWidth(s, length, nullptr, 0)));
    if (!out.empty()) {
        out.resize(
            static_cast<size_t>(ConvertWidth(s, length, out.data(), static_cast<int>(out.size()))));
    }
    return out;
}

// Converts at most so many wide characters that the output keeps within limit bytes (no
// limit when negative); a character is never cut in half.
std::string WideToNarrowLimited(const wchar_t* s, size_t n, int limit) {
    if (limit < 0) return OtherWidth(s, n);
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        char bytes[16];
        const int k = ConvertWidth(s + i, 1, bytes, sizeof bytes);
        if (out.size() + static_cast<size_t>(k) > static_cast<size_t>(limit)) break;
        out.append(bytes, static_cast<size_t>(k));
    }
    return out;
}

template <typename T>
void PutPadded(Sink<T>& sink, const Directive& d, int width, const T* text, size_t n) {
    const int64_t pad = static_cast<int64_t>(width) - static_cast<int64_t>(n);
    if (!d.left) sink.Fill(d.zero ? T('0') : T(' '), pad);
    sink.Put(text, n);
    if (d.left) sink.Fill(T(' '), pad);
}

// 'h' names narrow text and 'l' wide text; without either, 's' and 'c' take text of the
// format's own width and 'S' and 'C' text of the other width.
template <typename T>
bool IsWideText(const Directive& d) {
    if (d.size == Size::Long) return true;
    if (d.size == Size::Short) return false;
    const bool sameWidth = d.conv == 's' || d.conv == 'c';
    return sameWidth == std::is_same_v<T, wchar_t>;
}

template <typename T>
void PutString(Sink<T>& sink, const Directive& d, int width, int precision, const void* arg) {
    const bool wide = IsWideText<T>(d);
    if (!arg) {
        static const char kNull[] = "(null)";
        std::basic_string<T> text(kNull, kNull + 6);
        if (precision >= 0 && precision < 6) text.resize(precision);
        PutPadded(sink, d, width, text.data(), text.size());
        return;
    }
    if (wide == std::is_same_v<T, wchar_t>) {
        const T* s = static_cast<const T*>(arg);
        size_t n = 0;
        if (precision >= 0) {
            while (n < static_cast<size_t>(precision) && s[n]) ++n;
        } else {
            n = std::char_traits<T>::length(s);
        }
        PutPadded(sink, d, width, s, n);
        return;
    }
    std::basic_string<T> text;
    if constexpr (std::is_same_v<T, wchar_t>) {
        const char* s = static_cast<const char*>(arg);
        text = OtherWidth(s, std::strlen(s));
        if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(precision);
    } else {
        const wchar_t* s = static_cast<const wchar_t*>(arg);
        text = WideToNarrowLimited(s, std::wcslen(s), precision);
    }
    PutPadded(sink, d, width, text.data(), text.size());
}

template <typename T>
void PutChar(Sink<T>& sink, const Directive& d, int width, int64_t value) {
    const bool wide = IsWideText<T>(d);
    if (wide == std::is_same_v<T, wchar_t>) {
        const T c = static_cast<T>(value);
        PutPadded(sink, d, width, &c, 1);
        return;
    }
    const auto c = static_cast<OtherChar<T>>(value);
    const std::basic_string<T> text = OtherWidth(&c, 1);
    PutPadded(sink, d, width, text.data(), text.size());
}

// The integer argument as its length modifier reads it: hh a char, h a short, none (or I32) an
// int, l and ll all 64 bits.
template <bool Signed>
auto IntegerValue(int64_t raw, Size size) {
    using Wide = std::conditional_t<Signed, int64_t, uint64_t>;
    using Char = std::conditional_t<Signed, signed char, unsigned char>;
    using Short = std::conditional_t<Signed, short, unsigned short>;
    using Int = std::conditional_t<Signed, int, unsigned int>;
    const auto value = static_cast<Wide>(raw);
    switch (size) {
        case Size::Char:
            return static_cast<Wide>(static_cast<Char>(value));
        case Size::Short:
            return static_cast<Wide>(static_cast<Short>(value));
        case Size::Default:
        case Size::Int32:
            return static_cast<Wide>(static_cast<Int>(value));
        default:
            return value;
    }
}

// d and i.
template <typename T>
bool PutSigned(Sink<T>& sink, const Directive& d, int width, int precision, int64_t raw) {
    const int64_t v = IntegerValue<true>(raw, d.size);
    const uint64_t magnitude =
        v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    const char sign = v < 0 ? '-' : d.plus ? '+' : d.space ? ' ' : 0;
    return PutInteger(sink, d, width, precision, magnitude, sign);
}

// u, o, x and X: '+' and ' ' sign signed conversions only.
template <typename T>
bool PutUnsigned(Sink<T>& sink, const Directive& d, int width, int precision, int64_t raw) {
    return PutInteger(sink, d, width, precision, IntegerValue<false>(raw, d.size), 0);
}

// e, E, f, F, g, G, a and A through the C library, which reads the decimal point from the
// thread's locale: the first such number switches it to "C" for the rest of the format.
template <typename T, typename Arg>
bool PutFloatingByCLibrary(Sink<T>& sink, const Directive& d, int width, int precision,
                           const Arg& a, std::optional<Platform::Win32::ScopedCLocale>& cLocale) {
    if (!cLocale) cLocale.emplace();
    char spec[24];
    // A precision of -1 lets snprintf apply its own default.
    if (d.size == Size::LongDouble) {
        BuildSpec(spec, d, "L", d.conv);
        return PutNumber(sink, d, width, spec, std::isfinite(a.ld), precision, a.ld);
    }
    BuildSpec(spec, d, "", d.conv);
    return PutNumber(sink, d, width, spec, std::isfinite(a.d), precision, a.d);
}

// e, E, f, F, g, G, a and A. Only '#', 'a', 'A', long double and very long precisions print
// through the C library.
template <typename T, typename Arg>
bool PutFloating(Sink<T>& sink, const Directive& d, int width, int precision, const Arg& a,
                 std::optional<Platform::Win32::ScopedCLocale>& cLocale) {
    if (d.size != Size::LongDouble && !d.alt && d.conv != 'a' && d.conv != 'A') {
        if (const auto done = PutDouble(sink, d, width, precision, a.d)) return *done;
    }
    return PutFloatingByCLibrary(sink, d, width, precision, a, cLocale);
}

// Sixteen upper-case hex digits, as the positional printf family writes pointers; the '0' flag
// does not pad them.
template <typename T>
void PutPointer(Sink<T>& sink, const Directive& d, int width, const void* pointer) {
    char digits[16];
    char* end =
        std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(pointer), 16).ptr;
    ToUpper(digits, end);
    T text[16];
    const ptrdiff_t count = end - digits;
    std::fill_n(text, 16 - count, T('0'));
    std::copy(digits, end, text + (16 - count));
    Directive plain = d;
    plain.zero = false;
    PutPadded(sink, plain, width, text, 16);
}

// One directive with its arguments. A star width that is negative left-aligns; a width beyond
// int fails, as snprintf does.
template <typename T, typename Arg>
bool PutDirective(Sink<T>& sink, const Directive& directive, const Arg* args,
                  std::optional<Platform::Win32::ScopedCLocale>& cLocale) {
    const Family family = FamilyOf(directive.conv);
    if (family == Family::Percent) {
        const T percent = T('%');
        sink.Put(&percent, 1);
        return true;
    }
    Directive d = directive;
    int64_t width = d.widthArg >= 0 ? static_cast<int>(args[d.widthArg].i) : d.width;
    if (width < 0 && d.widthArg >= 0) {
        d.left = true;
        width = -width;
    }
    if (width > INT_MAX) return false;
    const int w = width < 0 ? 0 : static_cast<int>(width);
    int precision = d.precisionArg >= 0 ? static_cast<int>(args[d.precisionArg].i) : d.precision;
    if (precision < 0) precision = -1;
    const Arg& a = args[d.arg];
    switch (family) {
        case Family::Signed:
            return PutSigned(sink, d, w, precision, a.i);
        case Family::Unsigned:
            return PutUnsigned(sink, d, w, precision, a.i);
        case Family::Floating:
            return PutFloating(sink, d, w, precision, a, cLocale);
        case Family::Pointer:
            PutPointer(sink, d, w, a.p);
            return true;
        case Family::String:
            PutString(sink, d, w, precision, a.p);
            return true;
        default:  // Family::Char
            PutChar(sink, d, w, a.i);
            return true;
    }
}

// Characters before the first '%' or the terminator.
size_t FindPercent(const char* s) { return static_cast<size_t>(strchrnul(s, '%') - s); }
size_t FindPercent(const wchar_t* s) { return static_cast<size_t>(wcschrnul(s, L'%') - s); }

}  // namespace

template <typename T>
bool Formatter<T>::Load(const T* format, va_list list) {
    format_ = format;
    loaded_ = false;
    argCount_ = 0;
    cached_ = -1;
    if (!format) return false;

    Kind* kinds = reinterpret_cast<Kind*>(kinds_);
    ParseState st;
    // kinds[0, argCount_) are known; the rest is cleared as the count grows.
    auto record = [&](int index, Kind kind) {
        if (index < 0) return true;
        if (index >= kMaxArgs) return false;
        if (index >= argCount_) {
            std::fill(kinds + argCount_, kinds + index + 1, Kind::None);
            argCount_ = index + 1;
        }
        if (kinds[index] != Kind::None && kinds[index] != kind) return false;
        kinds[index] = kind;
        return true;
    };
    directiveCount_ = 0;
    moreDirectives_.clear();
    const T* p = format;
    for (;;) {
        const T* literal = p;
        p += FindPercent(p);
        if (!*p) {
            tail_ = static_cast<size_t>(literal - format);
            tailLength_ = static_cast<size_t>(p - literal);
            break;
        }
        ++p;
        // parsed in place: a copy of the freshly written directive would stall on its stores
        Directive& d = directiveCount_ < kInlineDirectives ? directives_[directiveCount_]
                                                           : moreDirectives_.emplace_back();
        ++directiveCount_;
        d = FreshDirective();
        d.literal = static_cast<size_t>(literal - format);
        d.literalLength = static_cast<size_t>(p - 1 - literal);
        if (!ParseDirective(p, d, st)) return false;
        if (d.conv == '%') continue;
        if (!record(d.widthArg, Kind::Int32) || !record(d.precisionArg, Kind::Int32) ||
            !record(d.arg, KindOf(d))) {
            return false;
        }
    }

    va_list ap;
    va_copy(ap, list);
    bool complete = true;
    for (int i = 0; i < argCount_ && complete; ++i) {
        switch (kinds[i]) {
            case Kind::None:
                complete = false;  // an argument that no directive names cannot be fetched past
                break;
            case Kind::Int32:
                args_[i].i = va_arg(ap, int);
                break;
            case Kind::Int64:
                args_[i].i = va_arg(ap, long long);
                break;
            case Kind::Double:
                args_[i].d = va_arg(ap, double);
                break;
            case Kind::LongDouble:
                args_[i].ld = va_arg(ap, long double);
                break;
            case Kind::Pointer:
                args_[i].p = va_arg(ap, const void*);
                break;
        }
    }
    va_end(ap);
    loaded_ = complete;
    return loaded_;
}

template <typename T>
bool Formatter<T>::ReadsFrom(const void* begin, const void* end) const {
    auto within = [&](const void* p) {
        return std::less_equal<const void*>()(begin, p) && std::less<const void*>()(p, end);
    };
    if (within(format_)) return true;
    for (int i = 0; i < argCount_; ++i) {
        if (static_cast<Kind>(kinds_[i]) == Kind::Pointer && within(args_[i].p)) return true;
    }
    return false;
}

template <typename T>
template <typename S>
bool Formatter<T>::Emit(S& sink) const {
    std::optional<Platform::Win32::ScopedCLocale> cLocale;
    for (size_t i = 0; i < directiveCount_; ++i) {
        const Directive& d = DirectiveAt(i);
        sink.Put(format_ + d.literal, d.literalLength);
        if (!PutDirective(sink, d, args_, cLocale)) return false;
    }
    sink.Put(format_ + tail_, tailLength_);
    return true;
}

template <typename T>
int Formatter<T>::Measure() const {
    cached_ = -1;
    if (!loaded_) return -1;
    Sink<T> sink(cache_, kCacheSize);
    if (!Emit(sink) || sink.Count() > INT_MAX) return -1;
    if (sink.Count() <= kCacheSize) cached_ = static_cast<int>(sink.Count());
    return static_cast<int>(sink.Count());
}

template <typename T>
int Formatter<T>::Print(T* out, int room) const {
    if (!loaded_ || !out || room < 1) return -1;
    if (cached_ >= 0) {
        const int written = std::min(cached_, room - 1);
        std::copy_n(cache_, written, out);
        out[written] = T(0);
        return written;
    }
    Sink<T> sink(out, room - 1);
    if (!Emit(sink) || sink.Count() > INT_MAX) {
        out[0] = T(0);
        return -1;
    }
    const int written = static_cast<int>(std::min<int64_t>(sink.Count(), room - 1));
    out[written] = T(0);
    return written;
}

template <typename T>
bool FormatToString(std::basic_string<T>& result, const T* format, va_list args) {
    result.clear();
    Formatter<T> f;
    if (!f.Load(format, args)) return false;
    const int n = f.Measure();
    if (n < 0) return false;
    result.resize(static_cast<size_t>(n));
    f.Print(result.data(), n + 1);
    return true;
}

namespace {

template <typename T>
bool IsOneOf(T c, const char* set) {
    for (; *set; ++set) {
        if (c == T(*set)) return true;
    }
    return false;
}

// Length of a message insert specification that starts at p and is closed by '!', or 0.
template <typename T>
size_t MatchInsertSpec(const T* p) {
    const T* q = p;
    for (int i = 0; i < 5 && IsOneOf(*q, "-+ #0"); ++i) ++q;
    if (*q == T('*')) {
        ++q;
    } else {
        while (IsDigit(*q)) ++q;
    }
    if (*q == T('.')) {
        ++q;
        if (*q == T('*')) {
            ++q;
        } else {
            while (IsDigit(*q)) ++q;
        }
    }
    auto closes = [&](const char* conversion) {
        return Starts(q, conversion) && q[std::strlen(conversion)] == T('!');
    };
    static const char* const kConversions[] = {"p", "lc", "ls", "c", "s"};
    for (const char* c : kConversions) {
        if (closes(c)) return q - p + std::strlen(c);
    }
    static const char* const kIntPrefixes[] = {"ll", "l", "hh", "h", "j", "z", "t", "I64", ""};
    static const char* const kFloatPrefixes[] = {"L", ""};
    auto withLetters = [&](const char* const* prefixes, size_t count, const char* letters) {
        for (size_t i = 0; i < count; ++i) {
            for (const char* l = letters; *l; ++l) {
                char conversion[8];
                std::snprintf(conversion, sizeof conversion, "%s%c", prefixes[i], *l);
                if (closes(conversion)) return static_cast<size_t>(q - p) + std::strlen(conversion);
            }
        }
        return size_t{0};
    };
    if (size_t n = withLetters(kIntPrefixes, std::size(kIntPrefixes), "ndiuoxX")) return n;
    return withLetters(kFloatPrefixes, std::size(kFloatPrefixes), "aAeEfFgG");
}

}  // namespace

template <typename T>
std::basic_string<T> ConvertMessageFormat(const T* message) {
    std::basic_string<T> out;
    if (!message) return out;
    const T* p = message;
    while (*p) {
        if (*p != T('%')) {
            out += *p++;
            continue;
        }
        size_t run = 0;
        while (p[run] == T('%')) ++run;
        out.append(run / 2 * 2, T('%'));
        p += run / 2 * 2;
        if (run % 2 == 0) continue;
        // p is an unpaired '%'
        const T next = p[1];
        if (IsDigit(next)) {
            const T* digits = p + 1;
            const T* end = digits;
            while (IsDigit(*end)) ++end;
            if (*end != T('!')) {
                out += T('%');
                out.append(digits, end);
                out += T('$');
                out += T('s');
                p = end;
                continue;
            }
            if (const size_t n = MatchInsertSpec(end + 1)) {
                out += T('%');
                out.append(digits, end);
                out += T('$');
                out.append(end + 1, end + 1 + n);
                p = end + 1 + n + 1;
                continue;
            }
        } else if (next == T(' ') || next == T('.') || next == T('!')) {
            out += next;
            p += 2;
            continue;
        } else if (next == T('n') || next == T('r') || next == T('t')) {
            out += next == T('n') ? T('\n') : next == T('r') ? T('\r') : T('\t');
            p += 2;
            continue;
        }
        out += *p++;
    }
    return out;
}

template class Formatter<char>;
template class Formatter<wchar_t>;
template bool FormatToString(std::string&, const char*, va_list);
template bool FormatToString(std::wstring&, const wchar_t*, va_list);
template std::string ConvertMessageFormat(const char*);
template std::wstring ConvertMessageFormat(const wchar_t*);

}  // namespace WexoPlatform::details

namespace WexoPlatform {

using details::ConvertMessageFormat;
using details::Formatter;
using details::StringDataHeader;

// The string's own block is kept alive while the text is printed when the format or an
// argument points into it; otherwise PrepareForWrite may reuse or free it first.
template <typename T>
void WexoStringT<T>::FormatV(const T* format, va_list args) {
    Formatter<T> f;
    const int n = f.Load(format, args) ? f.Measure() : -1;
    if (n < 1) {
        Empty();
        return;
    }
    StringDataHeader* old = Header();
    const bool keep = f.ReadsFrom(old, pszData_ + old->capacity + 1);
    if (keep) AddRef();
    PrepareForWrite(n);
    const int printed = f.Print(pszData_, n + 1);
    SetLength(printed < 0 ? 0 : printed);
    if (keep) Release(old);
}

template <typename T>
void WexoStringT<T>::AppendFormatV(const T* format, va_list args) {
    Formatter<T> f;
    const int n = f.Load(format, args) ? f.Measure() : -1;
    if (n < 1) return;
    const int32_t length = GetLength();
    if (int64_t{length} + n > INT_MAX) return;
    StringDataHeader* old = Header();
    const bool keep = f.ReadsFrom(old, pszData_ + old->capacity + 1);
    if (keep) AddRef();
    PrepareForWrite(length + n);
    const int printed = f.Print(pszData_ + length, n + 1);
    SetLength(length + (printed > 0 ? printed : 0));
    if (keep) Release(old);
}

template <typename T>
void WexoStringT<T>::FormatMessageV(const T* format, va_list* args) {
    const std::basic_string<T> converted = ConvertMessageFormat(format);
    FormatV(converted.c_str(), *args);
}

template <typename T>
void WexoStringT<T>::FormatInternal(const T* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

template <typename T>
void WexoStringT<T>::AppendFormatInternal(const T* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

template <typename T>
void WexoStringT<T>::FormatMessageInternal(const T* format, ...) {
    va_list args;
    va_start(args, format);
    FormatMessageV(format, &args);
    va_end(args);
}

#define WEXO_FORMAT_MEMBERS(T)                                         \
    template void WexoStringT<T>::FormatV(const T*, va_list);          \
    template void WexoStringT<T>::AppendFormatV(const T*, va_list);    \
    template void WexoStringT<T>::FormatMessageV(const T*, va_list*);  \
    template void WexoStringT<T>::FormatInternal(const T*, ...);       \
    template void WexoStringT<T>::AppendFormatInternal(const T*, ...); \
    template void WexoStringT<T>::FormatMessageInternal(const T*, ...);
WEXO_FORMAT_MEMBERS(char)
WEXO_FORMAT_MEMBERS(wchar_t)
#undef WEXO_FORMAT_MEMBERS

}  // namespace WexoPlatform
