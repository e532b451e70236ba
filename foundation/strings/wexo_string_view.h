// A non-owning window on characters (not necessarily NUL-terminated): the search, comparison,
// spanning, tokenising and trimming engine behind the string class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "platform/win/bstr.h"

namespace WexoPlatform {

enum class CompareCase : int { CaseSensitive = 0, IgnoreCase = 1 };

template <typename T>
class WexoStringT;

template <typename T>
class WEXO_EXPORT WexoStringViewT {
public:
    WexoStringViewT() noexcept = default;
    WexoStringViewT(const T* text) noexcept;
    // A negative length is read as 0.
    WexoStringViewT(const T* text, int32_t length) noexcept
        : pText_(text), nLength_(length < 0 ? 0 : length) {}
    WexoStringViewT(const WexoStringT<T>& text) noexcept;
    WexoStringViewT(const WexoStringViewT&) noexcept = default;
    WexoStringViewT& operator=(const WexoStringViewT&) noexcept = default;
    WexoStringViewT& operator=(const T* text) noexcept;

    void Empty() noexcept;
    void SetString(const T* text, int32_t length) noexcept;

    const T* GetRawUnterminatedString() const noexcept { return pText_; }
    int32_t GetLength() const noexcept { return nLength_; }
    bool IsEmpty() const noexcept { return nLength_ == 0; }
    // 0 outside the view.
    T GetAt(int32_t index) const noexcept;
    T operator[](int32_t index) const noexcept { return GetAt(index); }

    WexoStringT<T> ToString() const;
    BSTR AllocSysString() const;

    WexoStringViewT Left(int32_t count) const noexcept;
    WexoStringViewT Right(int32_t count) const noexcept;
    WexoStringViewT Mid(int32_t start, int32_t count) const noexcept;
    WexoStringViewT Mid(int32_t start) const noexcept;

    void Truncate(int32_t length) noexcept;
    int32_t DeleteLeft(int32_t count) noexcept;
    int32_t DeleteRight(int32_t count) noexcept;
    bool RemoveLeft(WexoStringViewT prefix, CompareCase cmp = CompareCase::CaseSensitive) noexcept;
    bool RemoveRight(WexoStringViewT suffix, CompareCase cmp = CompareCase::CaseSensitive) noexcept;

    int32_t Find(WexoStringViewT needle, int32_t start,
                 CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t Find(WexoStringViewT needle,
                 CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t Find(T ch, int32_t start, CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t Find(T ch, CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t FindOneOf(WexoStringViewT set, int32_t start,
                      CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t FindOneOf(WexoStringViewT set,
                      CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t ReverseFind(T ch, int32_t start,
                        CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t ReverseFind(T ch, CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t ReverseFindOneOf(WexoStringViewT set, int32_t start,
                             CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    int32_t ReverseFindOneOf(WexoStringViewT set,
                             CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    bool Contains(WexoStringViewT needle,
                  CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    bool Contains(T ch, CompareCase cmp = CompareCase::CaseSensitive) const noexcept;

    // Only the sign carries meaning. The run comparison stops at a NUL in either text.
    int32_t Compare(WexoStringViewT other,
                    CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    bool StartsWith(WexoStringViewT prefix,
                    CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    bool EndsWith(WexoStringViewT suffix,
                  CompareCase cmp = CompareCase::CaseSensitive) const noexcept;

    WexoStringViewT SpanIncluding(WexoStringViewT set,
                                  CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    WexoStringViewT SpanExcluding(WexoStringViewT set,
                                  CompareCase cmp = CompareCase::CaseSensitive) const noexcept;
    // position is in and out; -1 once the scan has ended.
    WexoStringViewT Tokenize(WexoStringViewT delimiters, int32_t& position,
                             CompareCase cmp = CompareCase::CaseSensitive) const noexcept;

    WexoStringViewT& TrimLeft(WexoStringViewT set,
                              CompareCase cmp = CompareCase::CaseSensitive) noexcept;
    WexoStringViewT& TrimLeft(T ch, CompareCase cmp = CompareCase::CaseSensitive) noexcept;
    WexoStringViewT& TrimLeft() noexcept;
    WexoStringViewT& TrimRight(WexoStringViewT set,
                               CompareCase cmp = CompareCase::CaseSensitive) noexcept;
    WexoStringViewT& TrimRight(T ch, CompareCase cmp = CompareCase::CaseSensitive) noexcept;
    WexoStringViewT& TrimRight() noexcept;
    WexoStringViewT& Trim(WexoStringViewT set,
                          CompareCase cmp = CompareCase::CaseSensitive) noexcept;
    WexoStringViewT& Trim(T ch, CompareCase cmp = CompareCase::CaseSensitive) noexcept;
    WexoStringViewT& Trim() noexcept;

private:
    const T* pText_ = nullptr;
    int32_t nLength_ = 0;
};

extern template class WEXO_EXPORT WexoStringViewT<char>;
extern template class WEXO_EXPORT WexoStringViewT<wchar_t>;

namespace details {

// Character rules shared by the view and the string. Case folding is ASCII-only. Wide text
// orders as its UTF-16 encoding would: code point order in the Basic Multilingual Plane, and
// characters beyond it below U+E000..U+FFFF.
template <typename T>
WEXO_EXPORT bool CharsEqual(T a, T b, CompareCase cmp = CompareCase::CaseSensitive) noexcept;
// Compares at most count characters, stopping at a NUL in either run.
template <typename T>
WEXO_EXPORT int32_t CompareRuns(const T* a, const T* b, int32_t count,
                                CompareCase cmp = CompareCase::CaseSensitive) noexcept;
// Compares two NUL-terminated texts.
template <typename T>
WEXO_EXPORT int32_t CompareTerminated(const T* a, const T* b,
                                      CompareCase cmp = CompareCase::CaseSensitive) noexcept;

inline bool IsCaseSensitive(CompareCase cmp) noexcept { return cmp == CompareCase::CaseSensitive; }
template <typename T>
inline T AsciiUpper(T c) noexcept {
    return c >= T('a') && c <= T('z') ? static_cast<T>(c - T('a') + T('A')) : c;
}
template <typename T>
inline T AsciiLower(T c) noexcept {
    return c >= T('A') && c <= T('Z') ? static_cast<T>(c - T('A') + T('a')) : c;
}
// Whether the runs hold the same text with ASCII letters folded. A NUL is a character like any
// other here, where CompareRuns stops: names read from files may hold one.
template <typename T>
inline bool RunsEqualNoCase(const T* a, size_t aLength, const T* b, size_t bLength) noexcept {
    if (aLength != bLength) return false;
    for (size_t i = 0; i < aLength; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace details

}  // namespace WexoPlatform
