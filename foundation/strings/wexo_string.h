// The library's text type: one pointer to NUL-terminated characters that follow a reference-
// counted header in the same heap block; copies share, writers take a private copy first.
// Narrow text is in the ANSI code page (UTF-8 unless the process switches it).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "foundation/strings/wexo_string_view.h"
#include "platform/export.h"
#include "platform/win/bstr.h"
#include "platform/win/variant.h"

namespace WexoPlatform {

namespace details {

struct IStringManager;

// Followed in the same block by capacity + 1 characters; the last is the terminator.
struct StringDataHeader {
    std::atomic<int32_t> refCount;
    int32_t length;
    int32_t capacity;
    IStringManager* manager;

    template <typename T>
    T* Chars() noexcept {
        return reinterpret_cast<T*>(this + 1);
    }
    static StringDataHeader* FromChars(const void* chars) noexcept {
        return reinterpret_cast<StringDataHeader*>(
                   const_cast<char*>(static_cast<const char*>(chars))) -
               1;
    }
};

struct IStringManager {
    // The manager's empty block, with one more reference.
    virtual StringDataHeader* GetNilString() noexcept = 0;

protected:
    ~IStringManager() = default;
};

// The library's single manager. Its nil block serves both widths and is never freed.
class WEXO_EXPORT StringManager final : public IStringManager {
public:
    static StringManager& Instance() noexcept;
    StringDataHeader* GetNilString() noexcept override;

private:
    StringManager() = default;
};

// Ends the process with a diagnostic: memory is exhausted or a length would pass 2^31 - 1.
[[noreturn]] WEXO_EXPORT void StringFatal(const char* what) noexcept;

// A new BSTR with the narrow text converted from the ANSI code page; null on failure.
WEXO_EXPORT BSTR AllocSysStringFromNarrow(const char* text, int32_t length);

struct StringTestAccess;

}  // namespace details

template <typename T>
class WEXO_EXPORT WexoStringT {
    static_assert(std::is_same_v<T, char> || std::is_same_v<T, wchar_t>);

public:
    using XCHAR = T;
    using YCHAR = std::conditional_t<std::is_same_v<T, char>, wchar_t, char>;
    using ViewT = WexoStringViewT<T>;

    WexoStringT() noexcept;
    WexoStringT(const T* text);
    WexoStringT(const T* text, int32_t count);
    WexoStringT(ViewT text);
    WexoStringT(T ch, int32_t count);
    WexoStringT(const WexoStringT& other);
    WexoStringT(WexoStringT&& other) noexcept;
    explicit WexoStringT(const WexoStringT<YCHAR>& other);
    explicit WexoStringT(WexoStringT<YCHAR>&& other);
    explicit WexoStringT(const VARIANT& value);
    ~WexoStringT();

    WexoStringT& operator=(const WexoStringT& other);
    WexoStringT& operator=(WexoStringT&& other) noexcept;
    WexoStringT& operator=(const T* text);
    WexoStringT& operator=(const VARIANT& value);
    WexoStringT& operator+=(const VARIANT& value);

    BSTR AllocSysString() const;
    // Replaces *target with a new BSTR of the text; *target is kept when that fails.
    BSTR SetSysString(BSTR* target) const;

    // Access. GetAt and operator[] answer 0 outside 0..length; SetAt ignores an index outside
    // 0..length - 1.
    int32_t GetLength() const noexcept { return Header()->length; }
    bool IsEmpty() const noexcept { return Header()->length == 0; }
    int32_t GetAllocLength() const noexcept { return Header()->capacity; }
    const T* GetString() const noexcept { return pszData_; }
    operator const T*() const noexcept { return pszData_; }
    T GetAt(int32_t index) const noexcept;
    T operator[](int32_t index) const noexcept { return GetAt(index); }
    void SetAt(int32_t index, T ch);

    // Appending and setting.
    void Append(const T* text, int32_t count);
    void Append(ViewT text);
    WexoStringT& operator+=(const WexoStringT& text);
    WexoStringT& operator+=(ViewT text);
    WexoStringT& operator+=(const T* text);
    // Inline while the block is private and has room; otherwise the out-of-line growth path.
    void AppendChar(T ch) {
        details::StringDataHeader* data = Header();
        int32_t length = data->length;
        if (length < data->capacity && data->refCount.load(std::memory_order_acquire) == 1) {
            pszData_[length] = ch;
            pszData_[length + 1] = T(0);
            data->length = length + 1;
            return;
        }
        AppendCharSlow(ch);
    }
    WexoStringT& operator+=(T ch);
    void SetString(const T* text, int32_t count);
    void SetString(ViewT text);
    void Empty() noexcept;

    // Buffer access. Counts are clamped to what the block holds.
    T* GetBuffer(int32_t minLength);
    T* GetBuffer();
    T* GetBufferSetLength(int32_t length);
    void ReleaseBuffer(int32_t newLength = -1);
    void ReleaseBufferSetLength(int32_t newLength);
    void Truncate(int32_t length);
    void Preallocate(int32_t length);
    // Preallocate of exactly `length` characters that answers false, the text as it was, when
    // the block cannot be had, for sizes that come from outside input.
    bool TryPreallocate(int32_t length) noexcept;
    void FreeExtra();

    // Deleting and inserting; each answers a count.
    int32_t Delete(int32_t start, int32_t count);
    int32_t DeleteLeft(int32_t count);
    int32_t DeleteRight(int32_t count);
    bool RemoveLeft(ViewT prefix, CompareCase cmp = CompareCase::CaseSensitive);
    bool RemoveRight(ViewT suffix, CompareCase cmp = CompareCase::CaseSensitive);
    int32_t Remove(T ch, CompareCase cmp = CompareCase::CaseSensitive);
    int32_t Insert(int32_t position, ViewT text);
    int32_t Insert(int32_t position, T ch);

    int32_t Replace(ViewT oldText, ViewT newText, CompareCase cmp = CompareCase::CaseSensitive);
    int32_t Replace(T oldCh, T newCh, CompareCase cmp = CompareCase::CaseSensitive);

    // Searching.
    int32_t Find(ViewT needle, int32_t start,
                 CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().Find(needle, start, cmp);
    }
    int32_t Find(ViewT needle, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().Find(needle, cmp);
    }
    int32_t Find(T ch, int32_t start, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().Find(ch, start, cmp);
    }
    int32_t Find(T ch, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().Find(ch, cmp);
    }
    int32_t FindOneOf(ViewT set, int32_t start,
                      CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().FindOneOf(set, start, cmp);
    }
    int32_t FindOneOf(ViewT set, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().FindOneOf(set, cmp);
    }
    int32_t ReverseFind(T ch, int32_t start,
                        CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().ReverseFind(ch, start, cmp);
    }
    int32_t ReverseFind(T ch, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().ReverseFind(ch, cmp);
    }
    int32_t ReverseFindOneOf(ViewT set, int32_t start,
                             CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().ReverseFindOneOf(set, start, cmp);
    }
    int32_t ReverseFindOneOf(ViewT set,
                             CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().ReverseFindOneOf(set, cmp);
    }
    bool Contains(ViewT needle, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().Contains(needle, cmp);
    }
    bool Contains(T ch, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().Contains(ch, cmp);
    }

    // Comparing. Only the sign carries meaning. Narrow Collate follows the locale's collation;
    // wide Collate is ordinal.
    int32_t Compare(ViewT other, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().Compare(other, cmp);
    }
    int32_t CompareNoCase(ViewT other) const noexcept {
        return View().Compare(other, CompareCase::IgnoreCase);
    }
    bool StartsWith(ViewT prefix, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().StartsWith(prefix, cmp);
    }
    bool EndsWith(ViewT suffix, CompareCase cmp = CompareCase::CaseSensitive) const noexcept {
        return View().EndsWith(suffix, cmp);
    }
    int32_t Collate(const T* other) const noexcept;
    int32_t CollateNoCase(const T* other) const noexcept;
    bool operator==(const WexoStringT& other) const noexcept {
        return Compare(other, CompareCase::CaseSensitive) == 0;
    }
    bool operator==(const T* other) const noexcept {
        return Compare(other, CompareCase::CaseSensitive) == 0;
    }
    bool operator<(const WexoStringT& other) const noexcept {
        return Compare(other, CompareCase::CaseSensitive) < 0;
    }

    // Sub-strings.
    WexoStringT Left(int32_t count) const;
    WexoStringT Right(int32_t count) const;
    WexoStringT Mid(int32_t start, int32_t count) const;
    WexoStringT Mid(int32_t start) const;
    WexoStringT SpanIncluding(ViewT set, CompareCase cmp = CompareCase::CaseSensitive) const;
    WexoStringT SpanExcluding(ViewT set, CompareCase cmp = CompareCase::CaseSensitive) const;
    WexoStringT Tokenize(ViewT delimiters, int32_t& position,
                         CompareCase cmp = CompareCase::CaseSensitive) const;

    // Case (ASCII letters, up to the first NUL) and order.
    WexoStringT& MakeUpper();
    WexoStringT& MakeLower();
    WexoStringT& MakeReverse();

    // Trimming.
    WexoStringT& TrimRight();
    WexoStringT& TrimLeft();
    WexoStringT& Trim();
    WexoStringT& TrimRight(ViewT set, CompareCase cmp = CompareCase::CaseSensitive);
    WexoStringT& TrimLeft(ViewT set, CompareCase cmp = CompareCase::CaseSensitive);
    WexoStringT& Trim(ViewT set, CompareCase cmp = CompareCase::CaseSensitive);
    WexoStringT& TrimRight(T ch, CompareCase cmp = CompareCase::CaseSensitive);
    WexoStringT& TrimLeft(T ch, CompareCase cmp = CompareCase::CaseSensitive);
    WexoStringT& Trim(T ch, CompareCase cmp = CompareCase::CaseSensitive);

    // Formatting with the printf syntax and numbered arguments ('%2$s-%1$s'). In a wide format
    // %s and %c take wide text, %S, %hs and %hc narrow; in a narrow format the reverse. Strings
    // of the class may be passed as arguments. A rejected format ('%n' among them) leaves
    // Format empty and AppendFormat unchanged.
    template <typename... Args>
    void Format(const T* format, Args&&... args) {
        FormatInternal(format, PassFormatArg(std::forward<Args>(args))...);
    }
    template <typename... Args>
    void AppendFormat(const T* format, Args&&... args) {
        AppendFormatInternal(format, PassFormatArg(std::forward<Args>(args))...);
    }
    // Formats a message text ("%1", "%2!d!", "%n" for a line feed) with inserts numbered from 1.
    template <typename... Args>
    void FormatMessage(const T* format, Args&&... args) {
        FormatMessageInternal(format, PassFormatArg(std::forward<Args>(args))...);
    }
    void FormatV(const T* format, va_list args);
    void AppendFormatV(const T* format, va_list args);
    void FormatMessageV(const T* format, va_list* args);

private:
    template <typename A>
    static auto PassFormatArg(A&& arg) {
        using D = std::remove_cv_t<std::remove_reference_t<A>>;
        if constexpr (std::is_same_v<D, WexoStringT<char>> ||
                      std::is_same_v<D, WexoStringT<wchar_t>>) {
            return arg.GetString();
        } else {
            static_assert(!std::is_same_v<D, WexoStringViewT<char>> &&
                              !std::is_same_v<D, WexoStringViewT<wchar_t>>,
                          "a view is not NUL-terminated: pass ToString() of it");
            static_assert(std::is_trivially_copyable_v<std::decay_t<A>>,
                          "format arguments are numbers, characters and text pointers");
            return static_cast<std::decay_t<A>>(arg);
        }
    }
    void FormatInternal(const T* format, ...);
    void AppendFormatInternal(const T* format, ...);
    void FormatMessageInternal(const T* format, ...);

    friend struct details::StringTestAccess;
    template <typename U>
    friend class WexoStringT;

    ViewT View() const noexcept { return ViewT(pszData_, GetLength()); }
    details::StringDataHeader* Header() const noexcept {
        return details::StringDataHeader::FromChars(pszData_);
    }
    details::StringDataHeader* GetDataHeader() const noexcept;
    void AddRef() noexcept;
    // Makes the block private with room for length characters; a private block that must grow
    // grows by half when `grow` is set. False, the text as it was, when no block can be had.
    bool MakeRoom(int32_t length, bool grow) noexcept;
    // MakeRoom with growth, ending the process when no block can be had.
    void PrepareForWrite(int32_t length);
    void AppendCharSlow(T ch);
    void SetLength(int32_t length) noexcept;
    // Releases the block, which frees it with the last reference.
    static void Release(details::StringDataHeader* data) noexcept;
    void Attach(details::StringDataHeader* data) noexcept { pszData_ = data->Chars<T>(); }
    void CopyFrom(const WexoStringT& other);
    void SetFromVariant(const VARIANT& value);

    T* pszData_;
};

extern template class WEXO_EXPORT WexoStringT<char>;
extern template class WEXO_EXPORT WexoStringT<wchar_t>;

using WexoStringA = WexoStringT<char>;
using WexoStringW = WexoStringT<wchar_t>;

// Concatenation: a new block of exactly the combined length, even when both parts are empty.
WEXO_EXPORT WexoStringT<char> operator+(WexoStringViewT<char> a, WexoStringViewT<char> b);
WEXO_EXPORT WexoStringT<char> operator+(WexoStringViewT<char> a, char b);
WEXO_EXPORT WexoStringT<char> operator+(char a, WexoStringViewT<char> b);
WEXO_EXPORT WexoStringT<wchar_t> operator+(WexoStringViewT<wchar_t> a, WexoStringViewT<wchar_t> b);
WEXO_EXPORT WexoStringT<wchar_t> operator+(WexoStringViewT<wchar_t> a, wchar_t b);
WEXO_EXPORT WexoStringT<wchar_t> operator+(wchar_t a, WexoStringViewT<wchar_t> b);

inline WexoStringT<char> operator+(const char* a, const WexoStringT<char>& b) {
    return WexoStringViewT<char>(a) + WexoStringViewT<char>(b);
}
inline WexoStringT<wchar_t> operator+(const wchar_t* a, const WexoStringT<wchar_t>& b) {
    return WexoStringViewT<wchar_t>(a) + WexoStringViewT<wchar_t>(b);
}
inline WexoStringT<char> operator+(const WexoStringT<char>& a, WexoStringViewT<char> b) {
    return WexoStringViewT<char>(a) + b;
}
inline WexoStringT<wchar_t> operator+(const WexoStringT<wchar_t>& a, WexoStringViewT<wchar_t> b) {
    return WexoStringViewT<wchar_t>(a) + b;
}
// The forms below settle what would otherwise match several of the forms above equally well.
inline WexoStringT<char> operator+(const WexoStringT<char>& a, const WexoStringT<char>& b) {
    return WexoStringViewT<char>(a) + WexoStringViewT<char>(b);
}
inline WexoStringT<wchar_t> operator+(const WexoStringT<wchar_t>& a,
                                      const WexoStringT<wchar_t>& b) {
    return WexoStringViewT<wchar_t>(a) + WexoStringViewT<wchar_t>(b);
}
inline WexoStringT<char> operator+(const WexoStringT<char>& a, const char* b) {
    return WexoStringViewT<char>(a) + WexoStringViewT<char>(b);
}
inline WexoStringT<wchar_t> operator+(const WexoStringT<wchar_t>& a, const wchar_t* b) {
    return WexoStringViewT<wchar_t>(a) + WexoStringViewT<wchar_t>(b);
}
inline WexoStringT<char> operator+(WexoStringViewT<char> a, const WexoStringT<char>& b) {
    return a + WexoStringViewT<char>(b);
}
inline WexoStringT<wchar_t> operator+(WexoStringViewT<wchar_t> a, const WexoStringT<wchar_t>& b) {
    return a + WexoStringViewT<wchar_t>(b);
}

}  // namespace WexoPlatform
