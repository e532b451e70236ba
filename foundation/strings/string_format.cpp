#include "foundation/strings/string_format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <type_traits>

#include "foundation/strings/wexo_string.h"
#include "platform/win/c_locale.h"
#include "platform/win/codepage.h"

namespace WexoPlatform::details {
namespace {

enum class Kind : uint8_t { None, Int32, Int64, Double, LongDouble, Pointer };

enum class Size : uint8_t { Default, Char, Short, Long, LongLong, LongDouble, Int32 };

struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = -1;
    int widthArg = -1;
    int precision = -1;
    int precisionArg = -1;
    Size size = Size::Default;
    char conv = 0;  // '%' for an escaped percent sign
    int arg = -1;
};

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

// Parses one directive; p points after its '%' and is left after it.
template <typename T>
bool ParseDirective(const T*& p, Directive& d, ParseState& st) {
    if (*p == T('%')) {
        ++p;
        d.conv = '%';
        return true;
    }
    const T* q = p;
    int position = 0;
    if (IsDigit(*q) && ReadNumber(q, position) && *q == T('$')) {
        if (position < 1 || position > Formatter<T>::kMaxArgs) return false;
        if (!SetMode<T>(st, Mode::Positional)) return false;
        d.arg = position - 1;
        p = q + 1;
    } else if (!SetMode<T>(st, Mode::Sequential)) {
        return false;
    }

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
            break;
        }
    }
    if (*p == T('*')) {
        ++p;
        if (!ReadStarArg(p, st, d.widthArg)) return false;
    } else if (IsDigit(*p) && !ReadNumber(p, d.width)) {
        return false;
    }
    if (*p == T('.')) {
        ++p;
        if (*p == T('*')) {
            ++p;
            if (!ReadStarArg(p, st, d.precisionArg)) return false;
        } else {
            d.precision = 0;
            if (!ReadNumber(p, d.precision)) return false;
        }
    }

    static const struct {
        const char* text;
        Size size;
    } kSizes[] = {{"hh", Size::Char},    {"h", Size::Short},      {"ll", Size::LongLong},
                  {"l", Size::Long},     {"L", Size::LongDouble}, {"j", Size::LongLong},
                  {"z", Size::LongLong}, {"t", Size::LongLong},   {"I64", Size::LongLong},
                  {"I32", Size::Int32}};
    for (const auto& s : kSizes) {
        if (Starts(p, s.text)) {
            d.size = s.size;
            p += std::strlen(s.text);
            break;
        }
    }

    const T c = *p;
    if (c == T(0) || static_cast<uint32_t>(c) > 0x7F) return false;
    d.conv = static_cast<char>(c);
    ++p;
    switch (d.conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (d.size == Size::LongDouble) return false;
            break;
        case 'c':
        case 's':
        case 'C':
        case 'S':
            if (d.size != Size::Default && d.size != Size::Short && d.size != Size::Long) {
                return false;
            }
            break;
        case 'p':
            if (d.size != Size::Default) return false;
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (d.size != Size::Default && d.size != Size::Long && d.size != Size::LongDouble) {
                return false;
            }
            break;
        default:  // includes 'n': writing through an argument is never done
            return false;
    }
    if (d.arg < 0) d.arg = st.next++;
    return true;
}

Kind KindOf(const Directive& d) {
    switch (d.conv) {
        case 'c':
        case 'C':
            return Kind::Int32;
        case 's':
        case 'S':
        case 'p':
            return Kind::Pointer;
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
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

}  // namespace

template <typename T>
bool Formatter<T>::Load(const T* format, va_list list) {
    format_ = format;
    loaded_ = false;
    argCount_ = 0;
    cached_ = -1;
    if (!format) return false;

    Kind* kinds = reinterpret_cast<Kind*>(kinds_);
    std::fill_n(kinds, kMaxArgs, Kind::None);
    ParseState st;
    auto record = [&](int index, Kind kind) {
        if (index < 0) return true;
        if (index >= kMaxArgs) return false;
        if (kinds[index] != Kind::None && kinds[index] != kind) return false;
        kinds[index] = kind;
        argCount_ = std::max(argCount_, index + 1);
        return true;
    };
    for (const T* p = format; *p;) {
        if (*p++ != T('%')) continue;
        Directive d;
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
    ParseState st;
    const T* p = format_;
    while (*p) {
        const T* literal = p;
        while (*p && *p != T('%')) ++p;
        sink.Put(literal, p - literal);
        if (!*p) break;
        ++p;
        Directive d;
        ParseDirective(p, d, st);  // Load accepted the format
        if (d.conv == '%') {
            const T percent = T('%');
            sink.Put(&percent, 1);
            continue;
        }
        int64_t width = d.widthArg >= 0 ? static_cast<int>(args_[d.widthArg].i) : d.width;
        if (width < 0 && d.widthArg >= 0) {
            d.left = true;
            width = -width;
        }
        if (width > INT_MAX) return false;
        const int w = width < 0 ? 0 : static_cast<int>(width);
        int precision =
            d.precisionArg >= 0 ? static_cast<int>(args_[d.precisionArg].i) : d.precision;
        if (precision < 0) precision = -1;
        const Arg& a = args_[d.arg];
        char spec[24];
        switch (d.conv) {
            case 'd':
            case 'i': {
                int64_t v = a.i;
                switch (d.size) {
                    case Size::Char:
                        v = static_cast<signed char>(v);
                        break;
                    case Size::Short:
                        v = static_cast<short>(v);
                        break;
                    case Size::Default:
                    case Size::Int32:
                        v = static_cast<int>(v);
                        break;
                    default:
                        break;
                }
                BuildSpec(spec, d, "ll", d.conv);
                if (!PutNumber(sink, d, w, spec, precision < 0, precision,
                               static_cast<long long>(v))) {
                    return false;
                }
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                uint64_t v = static_cast<uint64_t>(a.i);
                switch (d.size) {
                    case Size::Char:
                        v = static_cast<unsigned char>(v);
                        break;
                    case Size::Short:
                        v = static_cast<unsigned short>(v);
                        break;
                    case Size::Default:
                    case Size::Int32:
                        v = static_cast<unsigned int>(v);
                        break;
                    default:
                        break;
                }
                BuildSpec(spec, d, "ll", d.conv);
                if (!PutNumber(sink, d, w, spec, precision < 0, precision,
                               static_cast<unsigned long long>(v))) {
                    return false;
                }
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A': {
                Platform::Win32::ScopedCLocale c;
                // A precision of -1 lets snprintf apply its own default.
                if (d.size == Size::LongDouble) {
                    BuildSpec(spec, d, "L", d.conv);
                    if (!PutNumber(sink, d, w, spec, std::isfinite(a.ld), precision, a.ld)) {
                        return false;
                    }
                } else {
                    BuildSpec(spec, d, "", d.conv);
                    if (!PutNumber(sink, d, w, spec, std::isfinite(a.d), precision, a.d)) {
                        return false;
                    }
                }
                break;
            }
            case 'p': {
                // Sixteen upper-case hex digits, as the positional printf family writes pointers.
                char text[24];
                const int n = std::snprintf(
                    text, sizeof text, "%016llX",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.p)));
                const std::basic_string<T> wide(text, text + n);
                Directive plain = d;
                plain.zero = false;
                PutPadded(sink, plain, w, wide.data(), wide.size());
                break;
            }
            case 's':
            case 'S':
                PutString(sink, d, w, precision, a.p);
                break;
            default:  // 'c', 'C'
                PutChar(sink, d, w, a.i);
                break;
        }
    }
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
    const bool keep = f.ReadsFrom(old, m_pszData + old->capacity + 1);
    if (keep) AddRef();
    PrepareForWrite(n);
    const int printed = f.Print(m_pszData, n + 1);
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
    const bool keep = f.ReadsFrom(old, m_pszData + old->capacity + 1);
    if (keep) AddRef();
    PrepareForWrite(length + n);
    const int printed = f.Print(m_pszData + length, n + 1);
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
