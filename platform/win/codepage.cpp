/*
 * Converts text between byte code pages and wchar_t, which holds a whole code point here. Each
 * direction checks its arguments, resolves the page and feeds a Sink, which counts the output and
 * stores it only when there is a buffer, so measuring and writing follow the same path. UTF-8 is
 * converted directly, the other pages through iconv under the name the table gives. Finish turns
 * the Sink's state into the returned count, or into 0 with the last error set. The ANSI code page
 * is shared by the whole process.
 */
#include "platform/win/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/win/last_error.h"
#include "platform/win/utf8.h"

namespace {

using Platform::Win32::DecodeUtf8Char;
using Platform::Win32::EncodeUtf8Char;
using Platform::Win32::IsScalarValue;
using Platform::Win32::Utf8Char;

// Atomic because any thread may read it while another sets it. It guards no other data, so a
// relaxed load is enough.
std::atomic<UINT> g_ansiCodePage{CP_UTF8};

struct NamedCodePage {
    UINT codePage;
    const char* name;
};

// Being listed is what makes a page valid, so UTF-8 is here although its conversion never asks
// iconv. A listed page can still fail to convert if the system's iconv does not know the name.
constexpr NamedCodePage kCodePages[] = {
    {437, "CP437"},
    {850, "CP850"},
    {866, "CP866"},
    {874, "WINDOWS-874"},
    {932, "CP932"},
    {936, "CP936"},
    {949, "CP949"},
    {950, "CP950"},
    {1250, "CP1250"},
    {1251, "CP1251"},
    {1252, "CP1252"},
    {1253, "CP1253"},
    {1254, "CP1254"},
    {1255, "CP1255"},
    {1256, "CP1256"},
    {1257, "CP1257"},
    {1258, "CP1258"},
    {10000, "MACINTOSH"},
    {20127, "ANSI_X3.4-1968"},
    {20866, "KOI8-R"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {51932, "EUC-JP"},
    {51949, "EUC-KR"},
    {54936, "GB18030"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
};

constexpr wchar_t kReplacement = 0xFFFD;

// Collects output for both the measuring and the writing call.
template <typename C>
struct Sink {
    // Null means measuring: capacity is then ignored and units are only counted.
    C* dst;
    int capacity;
    // Wider than the int result, so that passing INT_MAX is noticed instead of wrapping.
    int64_t count = 0;
    // Set only when a unit did not fit; a buffer filled exactly is still a success.
    bool full = false;

    void Put(C c) {
        if (dst) {
            if (count >= capacity) {
                full = true;
                return;
            }
            dst[count] = c;
        }
        ++count;
    }
    // Puts k units at once, each widened, stopping where Put would.
    template <typename U>
    void PutRun(const U* units, size_t k) {
        if (dst) {
            // Not negative, because count stops at capacity when there is a buffer. With capacity
            // 5, count 3 and a run of 4, two units are stored, count becomes 5 and full is set.
            const int64_t room = capacity - count;
            if (static_cast<int64_t>(k) > room) {
                for (int64_t j = 0; j < room; ++j) dst[count + j] = static_cast<C>(units[j]);
                count = capacity;
                full = true;
                return;
            }
            for (size_t j = 0; j < k; ++j) dst[count + j] = static_cast<C>(units[j]);
        }
        count += static_cast<int64_t>(k);
    }
    // Lets the conversion loops quit once the result can only be an error.
    bool Stopped() const { return full || count > INT_MAX; }
};

template <typename C>
int Finish(const Sink<C>& sink) {
    if (sink.full) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (sink.count > INT_MAX) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return 0;
    }
    return static_cast<int>(sink.count);
}

// Each maximal ill-formed subsequence gives one U+FFFD. Answers false at the first ill-formed
// sequence when strict.
// Leading bytes below 0x80, tested eight at a time.
size_t AsciiPrefix(const unsigned char* s, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, since the bytes need not be aligned.
        std::memcpy(&word, s + i, sizeof word);
        // Tests the top bit of all eight bytes at once. A hit does not say which byte it was, so
        // the loop below finds it, and also handles the last bytes that do not fill a word.
        if (word & 0x8080808080808080u) break;
    }
    while (i < n && s[i] < 0x80) ++i;
    return i;
}

bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, Sink<wchar_t>& out) {
    for (size_t i = 0; i < n && !out.Stopped();) {
        if (s[i] < 0x80) {  // runs of ASCII are widened in bulk
            const size_t run = AsciiPrefix(s + i, n - i);
            out.PutRun(s + i, run);
            // Counted as read even if the buffer filled midway; Stopped then ends the loop.
            i += run;
            continue;
        }
        const Utf8Char d = DecodeUtf8Char(s + i, n - i);
        if (!d.valid && strict) return false;
        out.Put(static_cast<wchar_t>(d.c));
        i += d.length;
    }
    return true;
}

bool EncodeUtf8(const wchar_t* s, size_t n, bool strict, Sink<char>& out) {
    for (size_t i = 0; i < n && !out.Stopped(); ++i) {
        uint32_t c = static_cast<uint32_t>(s[i]);
        if (!IsScalarValue(c)) {
            if (strict) return false;
            c = kReplacement;
        }
        // One character can give several bytes. If the buffer fills between them, the first ones
        // stay written, but Finish still reports failure.
        EncodeUtf8Char(c, [&](char byte) { out.Put(byte); });
    }
    return true;
}

// Owns one conversion descriptor. Copying is deleted because two owners would close it twice.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1, not as null.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Invalid comes only from strict decoding; Unsupported means iconv could not open the page.
enum class Outcome { Done, Invalid, Unsupported };

// The Windows 125x pages leave a few bytes of 0x80..0x9F undefined and map them to the C1
// controls of the same value, so such bytes survive a round trip; iconv refuses them.
bool HasC1Gaps(UINT codePage) { return codePage >= 1250 && codePage <= 1258; }

// Decodes the single byte with a fresh descriptor and takes a refusal as undefined. In CP1252,
// 0x81 is undefined but 0x80 is the euro sign, so U+0081 may be written as its own byte while
// U+0080 must not.
bool IsUndefinedByte(const char* name, unsigned char byte) {
    Iconv cd("WCHAR_T", name);
    if (!cd.ok()) return false;
    char in[1] = {static_cast<char>(byte)};
    wchar_t out[2];
    char* i = in;
    char* o = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    return iconv(cd.get(), &i, &inLeft, &o, &outLeft) == static_cast<size_t>(-1);
}

Outcome DecodeIconv(const char* name, bool c1Gaps, const char* s, size_t n, bool strict,
                    Sink<wchar_t>& out) {
    Iconv cd("WCHAR_T", name);
    if (!cd.ok()) return Outcome::Unsupported;
    char* in = const_cast<char*>(s);
    size_t inLeft = n;
    wchar_t buffer[256];
    while (!out.Stopped()) {
        char* o = reinterpret_cast<char*>(buffer);
        size_t oLeft = sizeof buffer;
        bool flushing = inLeft == 0;  // ends any shift state
        size_t r = flushing ? iconv(cd.get(), nullptr, nullptr, &o, &oLeft)
                            : iconv(cd.get(), &in, &inLeft, &o, &oLeft);
        // Saved at once, before other calls can change it.
        int err = errno;
        // Taken before looking at the result, because iconv may have converted some characters
        // before it stopped.
        for (wchar_t* p = buffer; p < reinterpret_cast<wchar_t*>(o); ++p) out.Put(*p);
        if (r != static_cast<size_t>(-1)) {
            if (flushing) break;
            continue;
        }
        // Only the local buffer was full; it has just been emptied, so carry on from where iconv
        // left the input.
        if (err == E2BIG) continue;
        // iconv leaves the input pointer at the start of the sequence it refused.
        auto byte = static_cast<unsigned char>(*in);
        if (c1Gaps && err == EILSEQ && byte >= 0x80 && byte <= 0x9F) {
            out.Put(static_cast<wchar_t>(byte));
            ++in;
            --inLeft;
            continue;
        }
        if (strict) return Outcome::Invalid;
        // EILSEQ or a sequence cut short at the end: one replacement per undecodable byte.
        out.Put(kReplacement);
        ++in;
        --inLeft;
    }
    return Outcome::Done;
}

Outcome EncodeIconv(const char* name, bool c1Gaps, const wchar_t* s, size_t n,
                    const char* defaultChar, BOOL* usedDefault, Sink<char>& out) {
    Iconv cd(name, "WCHAR_T");
    if (!cd.ok()) return Outcome::Unsupported;
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(s));
    // iconv counts bytes on both sides, so one character is sizeof(wchar_t) of them.
    size_t inLeft = n * sizeof(wchar_t);
    char buffer[1024];
    while (!out.Stopped()) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        bool flushing = inLeft == 0;  // ends any shift state
        size_t r = flushing ? iconv(cd.get(), nullptr, nullptr, &o, &oLeft)
                            : iconv(cd.get(), &in, &inLeft, &o, &oLeft);
        int err = errno;
        for (char* p = buffer; p < o; ++p) out.Put(*p);
        if (r != static_cast<size_t>(-1)) {
            if (flushing) break;
            continue;
        }
        if (err == E2BIG) continue;
        // Passes over one whole character, but never more than is left, so inLeft cannot wrap
        // below zero.
        size_t skip = inLeft < sizeof(wchar_t) ? inLeft : sizeof(wchar_t);
        wchar_t c = 0;
        if (skip == sizeof(wchar_t)) std::memcpy(&c, in, sizeof c);
        if (c1Gaps && c >= 0x80 && c <= 0x9F &&
            IsUndefinedByte(name, static_cast<unsigned char>(c))) {
            out.Put(static_cast<char>(c));
        } else {
            if (usedDefault) *usedDefault = TRUE;
            // The substitute goes to the output as given, without conversion, and may be several
            // bytes long.
            for (const char* d = defaultChar ? defaultChar : "?"; *d; ++d) out.Put(*d);
        }
        in += skip;
        inLeft -= skip;
    }
    return Outcome::Done;
}

// Checks the arguments shared by both directions; answers the source length in units.
template <typename S, typename D>
bool SourceLength(const S* src, int srcLen, const D* dst, int dstLen, size_t* length) {
    // A length of -1 means NUL-terminated, and the terminator is then converted too: "abc" counts
    // as 4, so the output ends in a NUL. An explicit length adds none.
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *length = srcLen == -1 ? std::char_traits<S>::length(src) + 1 : static_cast<size_t>(srcLen);
    return true;
}

}  // namespace

// The UTF-8 bytes C3 A9 00, passed with length -1, give 2 when dstLen is 0 and are stored when it
// is 2. With dstLen 1 the result is 0 and the last error is ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, wchar_t* dst,
                        int dstLen) {
    size_t n;
    if (!SourceLength(src, srcLen, dst, dstLen, &n)) return 0;
    UINT cp = Platform::Win32::ResolveCodePage(codePage);
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    // A zero dstLen asks for the size, even if a buffer was passed.
    Sink<wchar_t> out{dstLen ? dst : nullptr, dstLen};
    if (cp == CP_UTF8) {
        if (!DecodeUtf8(reinterpret_cast<const unsigned char*>(src), n, strict, out)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        return Finish(out);
    }
    const char* name = Platform::Win32::CodePageName(cp);
    Outcome outcome =
        name ? DecodeIconv(name, HasC1Gaps(cp), src, n, strict, out) : Outcome::Unsupported;
    if (outcome == Outcome::Unsupported) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (outcome == Outcome::Invalid) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Finish(out);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int srcLen, char* dst,
                        int dstLen, const char* defaultChar, BOOL* usedDefaultChar) {
    size_t n;
    if (!SourceLength(src, srcLen, dst, dstLen, &n)) return 0;
    UINT cp = Platform::Win32::ResolveCodePage(codePage);
    // Neither a substitute nor the used flag is accepted for these two pages, so the call fails
    // before anything is written.
    if ((cp == CP_UTF8 || cp == CP_UTF7) && (defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Cleared up front because EncodeIconv only ever sets it.
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    Sink<char> out{dstLen ? dst : nullptr, dstLen};
    if (cp == CP_UTF8) {
        if (!EncodeUtf8(src, n, (flags & WC_ERR_INVALID_CHARS) != 0, out)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        return Finish(out);
    }
    const char* name = Platform::Win32::CodePageName(cp);
    if (!name || EncodeIconv(name, HasC1Gaps(cp), src, n, defaultChar, usedDefaultChar, out) !=
                     Outcome::Done) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Finish(out);
}

UINT GetACP() { return g_ansiCodePage.load(std::memory_order_relaxed); }

BOOL IsValidCodePage(UINT codePage) {
    return Platform::Win32::CodePageName(codePage) ? TRUE : FALSE;
}

namespace Platform::Win32 {

// Returns the page that was in force, or 0 on failure. The two aliases are refused because
// ResolveCodePage replaces them with this setting, which therefore has to be a real page.
UINT SetAnsiCodePage(UINT codePage) {
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP || !CodePageName(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return g_ansiCodePage.exchange(codePage);
}

// Other numbers pass through unchecked; CodePageName decides later whether they are known.
UINT ResolveCodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_THREAD_ACP ? GetACP() : codePage;
}

const char* CodePageName(UINT codePage) {
    for (const auto& entry : kCodePages)
        if (entry.codePage == codePage) return entry.name;
    return nullptr;
}

}  // namespace Platform::Win32
