/*
 * Implements the view as a pointer and length pair over characters owned elsewhere, so cutting,
 * trimming and tokenising move those two values and never write to the text. Searches return an
 * index from the start of the view, or -1 when nothing matches. Single-character tests go through
 * CharsEqual, directly or by way of InSet, and treat NUL as an ordinary character. Compare, and
 * the prefix and suffix tests built on it, go through CompareRuns, which stops at a NUL shared by
 * both texts. The template bodies live here, so the instantiations after each group supply the
 * char and wchar_t code that other sources link against.
 */
#include "foundation/strings/wexo_string_view.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/strings/wexo_string.h"

namespace WexoPlatform {

namespace details {

namespace {

// Unsigned order of narrow code units; for wide text the order of the UTF-16 encoding.
inline uint64_t OrderKey(char c) noexcept { return static_cast<unsigned char>(c); }
// Lifts U+E000..U+FFFF above everything else, because UTF-16 writes characters beyond U+FFFF with
// surrogates, which lie below 0xE000. With a 32-bit wchar_t, U+FFFD becomes 0x10000FFFD and so
// sorts after U+1F600, which keeps its value. The sum needs 33 bits, hence the 64-bit key.
inline uint64_t OrderKey(wchar_t c) noexcept {
    auto u = static_cast<uint32_t>(c);
    return u >= 0xE000 && u <= 0xFFFF ? u + (uint64_t{1} << 32) : u;
}

// Compares the keys rather than subtracting them, since a difference of 64-bit keys need not fit
// the int32_t result.
template <typename T>
inline int32_t Order(T a, T b) noexcept {
    uint64_t ka = OrderKey(a), kb = OrderKey(b);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

}  // namespace

template <typename T>
bool CharsEqual(T a, T b, CompareCase cmp) noexcept {
    return IsCaseSensitive(cmp) ? a == b : AsciiUpper(a) == AsciiUpper(b);
}

// Folds to lower case, and the direction affects the order: '_' (0x5F) lies between 'Z' and 'a',
// so ignoring case it sorts before every letter. A count of 0 or less gives 0 without touching
// either pointer.
template <typename T>
int32_t CompareRuns(const T* a, const T* b, int32_t count, CompareCase cmp) noexcept {
    bool exact = IsCaseSensitive(cmp);
    for (int32_t i = 0; i < count; ++i) {
        T ca = exact ? a[i] : AsciiLower(a[i]);
        T cb = exact ? b[i] : AsciiLower(b[i]);
        if (ca != cb) return Order(ca, cb);
        // The two characters are equal here, so a NUL in one is a NUL in both, and whatever
        // follows it is ignored.
        if (ca == T(0)) return 0;
    }
    return 0;
}

// Has no length limit, so both pointers must be non-null and terminated. When one text ends first,
// its NUL differs from the other character and the loop returns there, so neither text is read
// past its terminator.
template <typename T>
int32_t CompareTerminated(const T* a, const T* b, CompareCase cmp) noexcept {
    bool exact = IsCaseSensitive(cmp);
    for (;; ++a, ++b) {
        T ca = exact ? *a : AsciiLower(*a);
        T cb = exact ? *b : AsciiLower(*b);
        if (ca != cb) return Order(ca, cb);
        if (ca == T(0)) return 0;
    }
}

// These instantiations emit the bodies for both character types; the header only declares the
// templates, so a use with another type would not link.
template WEXO_EXPORT bool CharsEqual(char, char, CompareCase) noexcept;
template WEXO_EXPORT bool CharsEqual(wchar_t, wchar_t, CompareCase) noexcept;
template WEXO_EXPORT int32_t CompareRuns(const char*, const char*, int32_t, CompareCase) noexcept;
template WEXO_EXPORT int32_t CompareRuns(const wchar_t*, const wchar_t*, int32_t,
                                         CompareCase) noexcept;
template WEXO_EXPORT int32_t CompareTerminated(const char*, const char*, CompareCase) noexcept;
template WEXO_EXPORT int32_t CompareTerminated(const wchar_t*, const wchar_t*,
                                               CompareCase) noexcept;

}  // namespace details

namespace {

inline int32_t Clamp0(int32_t n) noexcept { return n < 0 ? 0 : n; }

// The first ch among count characters, through libc's vectorised scans; null when absent.
inline const char* FindChar(const char* text, char ch, size_t count) noexcept {
    return static_cast<const char*>(std::memchr(text, ch, count));
}
inline const wchar_t* FindChar(const wchar_t* text, wchar_t ch, size_t count) noexcept {
    return std::wmemchr(text, ch, count);
}

// Null counts as empty text. Lengths are int32_t throughout the view, so a longer text is cut to
// its first INT32_MAX characters.
template <typename T>
int32_t TerminatedLength(const T* text) noexcept {
    if (!text) return 0;
    size_t n = std::char_traits<T>::length(text);
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Linear scan of the set, so callers cost up to view length times set length. An empty set matches
// nothing.
template <typename T>
bool InSet(T c, WexoStringViewT<T> set, CompareCase cmp) noexcept {
    const T* p = set.GetRawUnterminatedString();
    for (int32_t i = 0; i < set.GetLength(); ++i)
        if (details::CharsEqual(c, p[i], cmp)) return true;
    return false;
}

// There is no terminator in this array, so the trims that use it must pass its length of 4
// explicitly; a change in the number of entries has to be made there too.
template <typename T>
constexpr T kWhitespace[] = {T(' '), T('\r'), T('\n'), T('\t')};

}  // namespace

template <typename T>
WexoStringViewT<T>::WexoStringViewT(const T* text) noexcept
    : pText_(text), nLength_(TerminatedLength(text)) {}

// Takes the string's pointer without copying characters, so the view is usable only while that
// buffer stays in place.
template <typename T>
WexoStringViewT<T>::WexoStringViewT(const WexoStringT<T>& text) noexcept
    : pText_(text.GetString()), nLength_(text.GetLength()) {}

template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::operator=(const T* text) noexcept {
    pText_ = text;
    nLength_ = TerminatedLength(text);
    return *this;
}

// Drops the pointer as well, unlike Truncate(0), which keeps the view's place in the text.
template <typename T>
void WexoStringViewT<T>::Empty() noexcept {
    pText_ = nullptr;
    nLength_ = 0;
}

// The text is not scanned: the caller vouches for length readable characters, and NULs among them
// stay inside the view.
template <typename T>
void WexoStringViewT<T>::SetString(const T* text, int32_t length) noexcept {
    pText_ = text;
    nLength_ = Clamp0(length);
}

template <typename T>
T WexoStringViewT<T>::GetAt(int32_t index) const noexcept {
    return index < 0 || index >= nLength_ ? T(0) : pText_[index];
}

template <typename T>
WexoStringT<T> WexoStringViewT<T>::ToString() const {
    return WexoStringT<T>(*this);
}

// Both branches pass an explicit length because the view need not end in a NUL. The wide result
// comes from SysAllocStringLen, so the caller owns it and releases it with SysFreeString.
template <typename T>
BSTR WexoStringViewT<T>::AllocSysString() const {
    if constexpr (sizeof(T) == sizeof(wchar_t))
        return SysAllocStringLen(nLength_ > 0 ? pText_ : nullptr,
                                 static_cast<UINT>(Clamp0(nLength_)));
    else
        return details::AllocSysStringFromNarrow(pText_, Clamp0(nLength_));
}

template <typename T>
WexoStringViewT<T> WexoStringViewT<T>::Left(int32_t count) const noexcept {
    int32_t k = Clamp0(count);
    return WexoStringViewT(pText_, k < nLength_ ? k : nLength_);
}

// Right(2) of "hello" starts at offset 3 with length 2. A count at or above the length returns the
// whole view. The null test avoids arithmetic on a null pointer, which a view may hold together
// with a nonzero length.
template <typename T>
WexoStringViewT<T> WexoStringViewT<T>::Right(int32_t count) const noexcept {
    int32_t k = Clamp0(count);
    if (k < nLength_) return WexoStringViewT(pText_ ? pText_ + (nLength_ - k) : nullptr, k);
    return *this;
}

template <typename T>
WexoStringViewT<T> WexoStringViewT<T>::Mid(int32_t start, int32_t count) const noexcept {
    int32_t s = Clamp0(start), c = Clamp0(count);
    if (s > nLength_) return WexoStringViewT(pText_ ? pText_ + nLength_ : nullptr, 0);
    // Compared by subtraction because s + c could overflow: with length 5, Mid(3, INT32_MAX) gets
    // c = 2.
    if (c > nLength_ - s) c = nLength_ - s;
    return WexoStringViewT(pText_ ? pText_ + s : nullptr, c);
}

template <typename T>
WexoStringViewT<T> WexoStringViewT<T>::Mid(int32_t start) const noexcept {
    int32_t s = Clamp0(start);
    // A start past the end makes the difference negative, which is clamped to 0 and gives an empty
    // view.
    return Mid(s, Clamp0(nLength_ - s));
}

template <typename T>
void WexoStringViewT<T>::Truncate(int32_t length) noexcept {
    int32_t n = Clamp0(length);
    if (n < nLength_) nLength_ = n;
}

// Returns how many characters were really dropped, which is less than count when the view is
// shorter.
template <typename T>
int32_t WexoStringViewT<T>::DeleteLeft(int32_t count) noexcept {
    int32_t k = Clamp0(count);
    if (k > nLength_) k = nLength_;
    if (k) pText_ += k;
    nLength_ -= k;
    return k;
}

template <typename T>
int32_t WexoStringViewT<T>::DeleteRight(int32_t count) noexcept {
    int32_t k = Clamp0(count);
    if (k > nLength_) k = nLength_;
    nLength_ -= k;
    return k;
}

// An empty prefix reports false although StartsWith accepts it, so true means that the view became
// shorter.
template <typename T>
bool WexoStringViewT<T>::RemoveLeft(WexoStringViewT prefix, CompareCase cmp) noexcept {
    if (prefix.IsEmpty() || !StartsWith(prefix, cmp)) return false;
    DeleteLeft(prefix.GetLength());
    return true;
}

template <typename T>
bool WexoStringViewT<T>::RemoveRight(WexoStringViewT suffix, CompareCase cmp) noexcept {
    if (suffix.IsEmpty() || !EndsWith(suffix, cmp)) return false;
    DeleteRight(suffix.GetLength());
    return true;
}

template <typename T>
int32_t WexoStringViewT<T>::Find(WexoStringViewT needle, int32_t start,
                                 CompareCase cmp) const noexcept {
    int32_t n = needle.GetLength();
    // An empty needle is reported at 0 whatever start is. Past this line p[0] exists.
    if (n <= 0) return 0;
    // The first test keeps nLength_ - n from going negative; that difference is the last index
    // where the needle still fits, such as 3 for a needle of 2 in a view of 5.
    if (n > nLength_ || start < 0 || start > nLength_ - n) return -1;
    const T* p = needle.GetRawUnterminatedString();
    if (details::IsCaseSensitive(cmp)) {
        // A run comparison ends at a shared NUL, so only the needle up to its first NUL after
        // the first character has to match.
        const T* nul = FindChar(p + 1, T(0), static_cast<size_t>(n - 1));
        // Counts the characters after the first, up to and including that NUL. For "ab" it is 1;
        // for "a\0b" it is also 1, so the 'b' is not compared. This gives the same matches as the
        // CompareRuns call in the case-insensitive path.
        auto rest = static_cast<size_t>(nul ? nul - p : n - 1);
        const T* last = pText_ + (nLength_ - n);
        for (const T* at = pText_ + start; at <= last; ++at) {
            // Jumps to the next place where the first character occurs. The count includes last
            // itself, and since a hit is never beyond last, the memcmp below stays inside the
            // view.
            at = FindChar(at, p[0], static_cast<size_t>(last - at) + 1);
            if (!at) return -1;
            if (std::memcmp(at + 1, p + 1, rest * sizeof(T)) == 0)
                return static_cast<int32_t>(at - pText_);
        }
        return -1;
    }
    // For a one-character needle CompareRuns gets a count of 0 and returns 0, so the first
    // character decides alone.
    for (int32_t i = start; i <= nLength_ - n; ++i) {
        if (details::CharsEqual(pText_[i], p[0], cmp) &&
            details::CompareRuns(pText_ + i + 1, p + 1, n - 1, cmp) == 0)
            return i;
    }
    return -1;
}

template <typename T>
int32_t WexoStringViewT<T>::Find(WexoStringViewT needle, CompareCase cmp) const noexcept {
    return Find(needle, 0, cmp);
}

template <typename T>
int32_t WexoStringViewT<T>::Find(T ch, int32_t start, CompareCase cmp) const noexcept {
    if (start < 0 || start >= nLength_) return -1;
    if (details::IsCaseSensitive(cmp)) {
        const T* at = FindChar(pText_ + start, ch, static_cast<size_t>(nLength_ - start));
        return at ? static_cast<int32_t>(at - pText_) : -1;
    }
    for (int32_t i = start; i < nLength_; ++i)
        if (details::CharsEqual(pText_[i], ch, cmp)) return i;
    return -1;
}

template <typename T>
int32_t WexoStringViewT<T>::Find(T ch, CompareCase cmp) const noexcept {
    return Find(ch, 0, cmp);
}

// A negative start is read as 0 here, whereas Find answers -1 for it.
template <typename T>
int32_t WexoStringViewT<T>::FindOneOf(WexoStringViewT set, int32_t start,
                                      CompareCase cmp) const noexcept {
    for (int32_t i = Clamp0(start); i < nLength_; ++i)
        if (InSet(pText_[i], set, cmp)) return i;
    return -1;
}

template <typename T>
int32_t WexoStringViewT<T>::FindOneOf(WexoStringViewT set, CompareCase cmp) const noexcept {
    return FindOneOf(set, 0, cmp);
}

// Scans backwards from start, inclusive; a start outside the view means the last character. In
// "a.b.c", searching '.' from 2 gives 1, and from -1 gives 3.
template <typename T>
int32_t WexoStringViewT<T>::ReverseFind(T ch, int32_t start, CompareCase cmp) const noexcept {
    if (nLength_ <= 0) return -1;
    int32_t i = start < 0 || start >= nLength_ ? nLength_ - 1 : start;
    for (; i >= 0; --i)
        if (details::CharsEqual(pText_[i], ch, cmp)) return i;
    return -1;
}

template <typename T>
int32_t WexoStringViewT<T>::ReverseFind(T ch, CompareCase cmp) const noexcept {
    return ReverseFind(ch, -1, cmp);
}

template <typename T>
int32_t WexoStringViewT<T>::ReverseFindOneOf(WexoStringViewT set, int32_t start,
                                             CompareCase cmp) const noexcept {
    if (nLength_ <= 0) return -1;
    int32_t i = start < 0 || start >= nLength_ ? nLength_ - 1 : start;
    for (; i >= 0; --i)
        if (InSet(pText_[i], set, cmp)) return i;
    return -1;
}

template <typename T>
int32_t WexoStringViewT<T>::ReverseFindOneOf(WexoStringViewT set, CompareCase cmp) const noexcept {
    return ReverseFindOneOf(set, -1, cmp);
}

template <typename T>
bool WexoStringViewT<T>::Contains(WexoStringViewT needle, CompareCase cmp) const noexcept {
    return Find(needle, 0, cmp) >= 0;
}

template <typename T>
bool WexoStringViewT<T>::Contains(T ch, CompareCase cmp) const noexcept {
    return Find(ch, 0, cmp) >= 0;
}

template <typename T>
int32_t WexoStringViewT<T>::Compare(WexoStringViewT other, CompareCase cmp) const noexcept {
    // A null pointer reads as empty text whatever length it was given.
    int32_t mine = pText_ ? nLength_ : 0, theirs = other.pText_ ? other.nLength_ : 0;
    int32_t n = mine < theirs ? mine : theirs;
    if (n > 0) {
        int32_t r = details::CompareRuns(pText_, other.pText_, n, cmp);
        if (r != 0) return r;
    }
    // The common part is equal, so the shorter text sorts first: "abc" against "abcd" gives -1.
    // Neither length is negative, so the subtraction cannot overflow.
    return mine - theirs;
}

// After the length check both sides have the prefix's length, so the result rests on the
// characters. An empty prefix matches.
template <typename T>
bool WexoStringViewT<T>::StartsWith(WexoStringViewT prefix, CompareCase cmp) const noexcept {
    if (prefix.GetLength() > nLength_) return false;
    return Left(prefix.GetLength()).Compare(prefix, cmp) == 0;
}

// With case ignored, "file.TXT" ends with ".txt": Right(4) gives ".TXT", which compares as 0.
template <typename T>
bool WexoStringViewT<T>::EndsWith(WexoStringViewT suffix, CompareCase cmp) const noexcept {
    if (suffix.GetLength() > nLength_) return false;
    return Right(suffix.GetLength()).Compare(suffix, cmp) == 0;
}

template <typename T>
WexoStringViewT<T> WexoStringViewT<T>::SpanIncluding(WexoStringViewT set,
                                                     CompareCase cmp) const noexcept {
    if (set.IsEmpty()) return WexoStringViewT();
    if (IsEmpty()) return *this;
    int32_t i = 0;
    while (i < nLength_ && InSet(pText_[i], set, cmp)) ++i;
    return WexoStringViewT(pText_, i);
}

// An empty set gives an empty view with a null pointer, not the whole text. With a nonempty set, a
// result of length 0 still points at the start of this view.
template <typename T>
WexoStringViewT<T> WexoStringViewT<T>::SpanExcluding(WexoStringViewT set,
                                                     CompareCase cmp) const noexcept {
    if (set.IsEmpty()) return WexoStringViewT();
    int32_t i = 0;
    while (i < nLength_ && !InSet(pText_[i], set, cmp)) ++i;
    return WexoStringViewT(pText_, i);
}

// Start with position 0 and pass the same variable back until it is -1. Runs of delimiters are
// skipped, so tokens split by a nonempty set are never empty. For "a,,b" split at ",", the calls
// return "a" with position 2, then "b" with position 5, then an empty view with position -1.
template <typename T>
WexoStringViewT<T> WexoStringViewT<T>::Tokenize(WexoStringViewT delimiters, int32_t& position,
                                                CompareCase cmp) const noexcept {
    if (position < 0) {
        position = -1;
        return WexoStringViewT();
    }
    if (delimiters.IsEmpty()) return Mid(position);
    int32_t i = position;
    while (i < nLength_ && InSet(pText_[i], delimiters, cmp)) ++i;
    if (i >= nLength_) {
        position = -1;
        return WexoStringViewT();
    }
    int32_t end = i;
    while (end < nLength_ && !InSet(pText_[end], delimiters, cmp)) ++end;
    // Steps over the delimiter that ended the token. After a token that reaches the end this is
    // one past the length, which the next call's range test turns into -1.
    position = end + 1;
    return WexoStringViewT(pText_ + i, end - i);
}

template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::TrimLeft(WexoStringViewT set, CompareCase cmp) noexcept {
    int32_t k = 0;
    while (k < nLength_ && InSet(pText_[k], set, cmp)) ++k;
    DeleteLeft(k);
    return *this;
}

template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::TrimLeft(T ch, CompareCase cmp) noexcept {
    // The set points at the parameter itself, which is fine because it is used only during this
    // call; the view keeps pointing into its own text.
    return TrimLeft(WexoStringViewT(&ch, 1), cmp);
}

template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::TrimLeft() noexcept {
    return TrimLeft(WexoStringViewT(kWhitespace<T>, 4), CompareCase::CaseSensitive);
}

// Only the length shrinks; the pointer stays, so a view made up wholly of set characters ends with
// length 0 at its old start.
template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::TrimRight(WexoStringViewT set, CompareCase cmp) noexcept {
    int32_t n = nLength_;
    while (n > 0 && InSet(pText_[n - 1], set, cmp)) --n;
    if (n < nLength_) nLength_ = n;
    return *this;
}

template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::TrimRight(T ch, CompareCase cmp) noexcept {
    return TrimRight(WexoStringViewT(&ch, 1), cmp);
}

template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::TrimRight() noexcept {
    return TrimRight(WexoStringViewT(kWhitespace<T>, 4), CompareCase::CaseSensitive);
}

// Changes this view and returns it for chaining. "  ab " trimmed of spaces goes from length 5 to 4
// on the right, then to 2 on the left with the pointer moved by 2.
template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::Trim(WexoStringViewT set, CompareCase cmp) noexcept {
    TrimRight(set, cmp);
    return TrimLeft(set, cmp);
}

template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::Trim(T ch, CompareCase cmp) noexcept {
    TrimRight(ch, cmp);
    return TrimLeft(ch, cmp);
}

template <typename T>
WexoStringViewT<T>& WexoStringViewT<T>::Trim() noexcept {
    TrimRight();
    return TrimLeft();
}

// Pairs with the extern template declarations in the header, which keep other sources from
// instantiating these two classes themselves.
template class WexoStringViewT<char>;
template class WexoStringViewT<wchar_t>;

}  // namespace WexoPlatform
