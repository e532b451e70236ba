// The printf engine behind the string class's format members: numbered arguments ('%1$s'), the
// wide-format rule that %s and %c take text of the format's own width, measured before printed;
// and the rewriting of message-text notation ("%1", "%1!d!", "%n") into that syntax.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace WexoPlatform::details {

enum class FormatSize : uint8_t { Default, Char, Short, Long, LongLong, LongDouble, Int32 };

// One directive as Load parsed it, with the literal text before it (offsets into the format).
struct FormatDirective {
    size_t literal;
    size_t literalLength;
    int width;
    int widthArg;
    int precision;
    int precisionArg;
    int arg;
    bool left;
    bool plus;
    bool space;
    bool alt;
    bool zero;
    FormatSize size;
    char conv;  // '%' for an escaped percent sign
};

// One format with its arguments fetched from a va_list. Load reads the list once; Measure and
// Print may then run any number of times.
template <typename T>
class Formatter {
public:
    // Most arguments a format may address (the limit of the positional printf family).
    static constexpr int kMaxArgs = 100;

    // Parses the format and fetches its arguments in numbered order. False rejects the format:
    // an unknown or incomplete directive, '%n', positional and sequential directives mixed, an
    // argument number of 0 or above kMaxArgs, an argument left out or used with two types.
    bool Load(const T* format, va_list args);

    // Characters the formatted text needs, terminator not counted; -1 when rejected or when the
    // text would be longer than INT_MAX characters.
    int Measure() const;

    // Writes at most room - 1 characters and a terminator (room >= 1); returns the number of
    // characters written, or -1 when rejected.
    int Print(T* out, int room) const;

    // Whether the format or a text argument lies within [begin, end).
    bool ReadsFrom(const void* begin, const void* end) const;

    // Only Load fills these; exposed for the implementation's helpers.
    union Arg {
        int64_t i;
        double d;
        long double ld;
        const void* p;
    };

private:
    template <typename S>
    bool Emit(S& sink) const;
    const FormatDirective& DirectiveAt(size_t i) const {
        return i < kInlineDirectives ? directives_[i] : moreDirectives_[i - kInlineDirectives];
    }

    const T* format_ = nullptr;
    bool loaded_ = false;
    int argCount_ = 0;
    // The format is parsed once, by Load; the usual few directives need no allocation.
    static constexpr size_t kInlineDirectives = 16;
    size_t directiveCount_ = 0;
    FormatDirective directives_[kInlineDirectives];
    std::vector<FormatDirective> moreDirectives_;
    size_t tail_ = 0;  // the literal text after the last directive
    size_t tailLength_ = 0;
    uint8_t kinds_[kMaxArgs];
    Arg args_[kMaxArgs];
    // Measure keeps a short text here so that Print only copies it.
    static constexpr int kCacheSize = 256;
    mutable int cached_ = -1;
    mutable T cache_[kCacheSize];
};

extern template class Formatter<char>;
extern template class Formatter<wchar_t>;

// Formats into a standard string; false (and an empty result) for a rejected format.
template <typename T>
bool FormatToString(std::basic_string<T>& result, const T* format, va_list args);

// Rewrites a message text into a printf format with numbered arguments, as seven passes would:
// "%1" -> "%1$s", "%1!spec!" -> "%1$spec", "% " -> " ", "%." -> ".", "%!" -> "!", "%n" -> LF,
// "%r" -> CR, "%t" -> TAB. "%%" pairs are copied unchanged and never start a directive.
template <typename T>
std::basic_string<T> ConvertMessageFormat(const T* message);

extern template bool FormatToString(std::string&, const char*, va_list);
extern template bool FormatToString(std::wstring&, const wchar_t*, va_list);
extern template std::string ConvertMessageFormat(const char*);
extern template std::wstring ConvertMessageFormat(const wchar_t*);

}  // namespace WexoPlatform::details
