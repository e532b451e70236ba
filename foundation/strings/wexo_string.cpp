/*
 * Implements a reference-counted, copy-on-write string for char and wchar_t, where pszData_ points
 * at characters that sit right behind a header holding count, length, capacity and manager.
 * Helpers such as NewChars and ConvertChars hand back a block with one reference already taken,
 * which the string later gives up through Release. Methods that write in place first call
 * PrepareForWrite, which makes the block private and large enough, and then SetLength if the
 * length changes, which also writes the terminator. Copies and whole-string results share the
 * block. Running out of memory or length generally ends the process; TryPreallocate reports failed
 * allocation instead.
 */
#include "foundation/strings/wexo_string.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "platform/win/codepage.h"

namespace WexoPlatform {

namespace details {

namespace {

// One terminator of the wider width serves both widths.
struct NilBlock {
    // The header must come directly before the terminator, because Chars<T>() is used on this
    // block just as on heap blocks. The two asserts below hold that layout: no padding between
    // them, and characters correctly aligned after the header.
    StringDataHeader header;
    wchar_t terminator;
};
static_assert(offsetof(NilBlock, terminator) == sizeof(StringDataHeader));
static_assert(sizeof(StringDataHeader) % alignof(wchar_t) == 0);

}  // namespace

// The address of this object marks who owns a block: it goes into each header made here, and
// copying or assigning compares it before sharing a block.
StringManager& StringManager::Instance() noexcept {
    static StringManager manager;
    return manager;
}

StringDataHeader* StringManager::GetNilString() noexcept {
    // The static keeps one reference of its own, so the count never reaches zero. Every empty
    // string counts here, so the first write to one always takes the allocating path.
    static NilBlock nil{{{1}, 0, 0, &Instance()}, L'\0'};
    // The caller receives one counted reference and must pair it with a Release. Relaxed order is
    // enough for an increment, since nothing is read or written on the strength of it.
    nil.header.refCount.fetch_add(1, std::memory_order_relaxed);
    return &nil.header;
}

// Does not return, so callers carry on after it without an error path. That also lets noexcept
// methods such as SetLength end up here.
void StringFatal(const char* what) noexcept {
    std::fprintf(stderr, "wexointerop: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// Converts in two passes: the first call measures, the second fills the BSTR. The explicit length
// keeps embedded NULs and leaves the terminator to SysAllocStringLen. Empty, null or unconvertible
// text gives an empty BSTR, while a null result means that the allocation failed.
BSTR AllocSysStringFromNarrow(const char* text, int32_t length) {
    int n = length > 0 && text ? MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0) : 0;
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (result && n > 0) MultiByteToWideChar(CP_ACP, 0, text, length, result, n);
    return result;
}

}  // namespace details

namespace {

using details::StringDataHeader;
using details::StringManager;

constexpr int32_t kMaxLength = INT32_MAX;

// Takes 64 bits so that callers can add two lengths before the check without overflow: 2147483647
// + 1 arrives as 2147483648 and is refused. There is no lower bound here, so a negative value
// passes through.
int32_t CheckedLength(int64_t length) {
    if (length > kMaxLength) details::StringFatal("string length exceeds 2^31 - 1 characters");
    return static_cast<int32_t>(length);
}

// Null when the block cannot be had.
template <typename T>
T* TryAllocateStringData(int32_t capacity, int32_t length, const T* source) noexcept {
    // The extra character is the terminator, which capacity does not count. A wide string of
    // capacity 5 with 2-byte characters takes the header plus 12 bytes.
    size_t bytes = sizeof(StringDataHeader) + (static_cast<size_t>(capacity) + 1) * sizeof(T);
    void* block = std::malloc(bytes);
    if (!block) return nullptr;
    // The count starts at 1, and that reference belongs to the caller. Length may be smaller than
    // capacity when the block is made for later filling, and source may be null when length is 0.
    auto* header = new (block) StringDataHeader{{1}, length, capacity, &StringManager::Instance()};
    T* chars = header->Chars<T>();
    if (length > 0) std::memcpy(chars, source, static_cast<size_t>(length) * sizeof(T));
    chars[length] = T(0);
    return chars;
}

// For callers with no way to report failure: the result is never null.
template <typename T>
T* AllocateStringData(int32_t capacity, int32_t length, const T* source) {
    T* chars = TryAllocateStringData(capacity, length, source);
    if (!chars) details::StringFatal("out of memory for a string");
    return chars;
}

// The pointer comes with a counted reference, so it can be stored in pszData_ directly and
// released like a heap block.
template <typename T>
T* NilChars() noexcept {
    return StringManager::Instance().GetNilString()->Chars<T>();
}

template <typename T>
int32_t TerminatedLength(const T* text) noexcept {
    if (!text) return 0;
    return CheckedLength(static_cast<int64_t>(std::char_traits<T>::length(text)));
}

// Empty or null input takes a reference to the shared empty block and allocates nothing. Other
// text is copied into a new block with no spare room.
template <typename T>
T* NewChars(const T* text, int32_t count) {
    return count < 1 || !text ? NilChars<T>() : AllocateStringData<T>(count, count, text);
}

// The Measure and Convert overloads let ConvertChars pick the direction from the source type
// alone. Since len is passed explicitly, the counts they return leave out a terminator.
int Measure(const wchar_t* src, int32_t len) {
    return WideCharToMultiByte(CP_ACP, 0, src, len, nullptr, 0, nullptr, nullptr);
}
int Measure(const char* src, int32_t len) {
    return MultiByteToWideChar(CP_ACP, 0, src, len, nullptr, 0);
}
int Convert(const wchar_t* src, int32_t len, char* dst, int size) {
    return WideCharToMultiByte(CP_ACP, 0, src, len, dst, size, nullptr, nullptr);
}
int Convert(const char* src, int32_t len, wchar_t* dst, int size) {
    return MultiByteToWideChar(CP_ACP, 0, src, len, dst, size);
}

// Always a block of its own, of capacity 0 when the source is empty or does not convert.
template <typename To, typename From>
To* ConvertChars(const From* src, int32_t len) {
    int measured = len > 0 && src ? Measure(src, len) : 0;
    if (measured < 0) measured = 0;
    // Length starts at 0 because the block holds no text yet. The count that Convert really wrote
    // replaces it below, so a failed conversion leaves a valid empty string.
    To* chars = AllocateStringData<To>(measured, 0, nullptr);
    if (measured > 0) {
        int written = Convert(src, len, chars, measured);
        if (written < 0) written = 0;
        StringDataHeader::FromChars(chars)->length = written;
        chars[written] = To(0);
    }
    return chars;
}

// The members that take one character read any value but IgnoreCase as case-sensitive.
inline CompareCase CharRule(CompareCase cmp) noexcept {
    return cmp == CompareCase::IgnoreCase ? CompareCase::IgnoreCase : CompareCase::CaseSensitive;
}

// Compares addresses as integers, because ordering pointers into unrelated arrays has no defined
// result. The upper bound is inclusive, so a view that starts at the terminator slot of a full
// block also counts as inside.
template <typename T>
inline bool PointsInto(const T* p, const T* chars, int32_t capacity) noexcept {
    auto a = reinterpret_cast<uintptr_t>(p), lo = reinterpret_cast<uintptr_t>(chars);
    return p && a >= lo && a <= lo + static_cast<uintptr_t>(capacity) * sizeof(T);
}

}  // namespace

// Construction, assignment and conversion.

template <typename T>
WexoStringT<T>::WexoStringT() noexcept : pszData_(NilChars<T>()) {}

template <typename T>
WexoStringT<T>::WexoStringT(const T* text) : pszData_(NewChars(text, TerminatedLength(text))) {}

template <typename T>
WexoStringT<T>::WexoStringT(const T* text, int32_t count) : pszData_(NewChars(text, count)) {}

template <typename T>
WexoStringT<T>::WexoStringT(ViewT text)
    : pszData_(NewChars(text.GetRawUnterminatedString(), text.GetLength())) {}

// The block is made with length 0 and filled first. SetLength then records the count and writes
// the terminator, with no copy because the new block has a single owner.
template <typename T>
WexoStringT<T>::WexoStringT(T ch, int32_t count) {
    if (count < 1) {
        pszData_ = NilChars<T>();
        return;
    }
    pszData_ = AllocateStringData<T>(count, 0, nullptr);
    std::fill_n(pszData_, count, ch);
    SetLength(count);
}

template <typename T>
WexoStringT<T>::WexoStringT(const WexoStringT& other) : pszData_(nullptr) {
    CopyFrom(other);
}

// Takes over the block without touching its count. The source gets the empty block in exchange,
// since its destructor and other methods need a header to read.
template <typename T>
WexoStringT<T>::WexoStringT(WexoStringT&& other) noexcept : pszData_(other.pszData_) {
    other.pszData_ = NilChars<T>();
}

template <typename T>
WexoStringT<T>::WexoStringT(const WexoStringT<YCHAR>& other)
    : pszData_(ConvertChars<T>(other.GetString(), other.GetLength())) {}

// A block of the other width cannot be taken over, as its characters differ in size. The text is
// converted, and the source is then emptied to match what a move leaves behind.
template <typename T>
WexoStringT<T>::WexoStringT(WexoStringT<YCHAR>&& other)
    : pszData_(ConvertChars<T>(other.GetString(), other.GetLength())) {
    other.Empty();
}

// Starts on the empty block because SetFromVariant releases the old block on success and leaves
// the string as it is on failure. A value that cannot be converted thus gives an empty string.
template <typename T>
WexoStringT<T>::WexoStringT(const VARIANT& value) : pszData_(NilChars<T>()) {
    SetFromVariant(value);
}

template <typename T>
WexoStringT<T>::~WexoStringT() {
    StringDataHeader* data = Header();
    pszData_ = nullptr;
    Release(data);
}

// Does not release what pszData_ held before, so it suits only an object under construction. A
// block that carries another manager is copied rather than shared.
template <typename T>
void WexoStringT<T>::CopyFrom(const WexoStringT& other) {
    StringDataHeader* source = other.Header();
    if (source->manager == &StringManager::Instance()) {
        source->refCount.fetch_add(1, std::memory_order_relaxed);
        pszData_ = other.pszData_;
    } else {
        pszData_ = AllocateStringData<T>(source->length, source->length, other.pszData_);
    }
}

// The new block is taken before the old one is released, so the source text stays alive
// throughout. Two strings already on the same block need no work, which also covers
// self-assignment.
template <typename T>
WexoStringT<T>& WexoStringT<T>::operator=(const WexoStringT& other) {
    if (other.pszData_ == pszData_) return *this;
    StringDataHeader* old = Header();
    StringDataHeader* source = other.Header();
    if (source->manager != old->manager) {
        pszData_ = NewChars(other.pszData_, source->length);
    } else {
        source->refCount.fetch_add(1, std::memory_order_relaxed);
        pszData_ = other.pszData_;
    }
    Release(old);
    return *this;
}

// The source ends on the empty block of its own manager, not of this string's manager. When both
// strings already share a block, the early return leaves the source with its text.
template <typename T>
WexoStringT<T>& WexoStringT<T>::operator=(WexoStringT&& other) noexcept {
    if (other.pszData_ == pszData_) return *this;
    StringDataHeader* old = Header();
    StringDataHeader* source = other.Header();
    if (source->manager != old->manager) {
        pszData_ = NewChars(other.pszData_, source->length);
        Release(old);
        other.pszData_ = source->manager->GetNilString()->Chars<T>();
        Release(source);
    } else {
        pszData_ = other.pszData_;
        other.pszData_ = source->manager->GetNilString()->Chars<T>();
        Release(old);
    }
    return *this;
}

// The copy is made before the old block is released, so text may point into this very string. Null
// text gives an empty string.
template <typename T>
WexoStringT<T>& WexoStringT<T>::operator=(const T* text) {
    StringDataHeader* old = Header();
    pszData_ = NewChars(text, TerminatedLength(text));
    Release(old);
    return *this;
}

// Goes through a temporary, so a value that does not convert to text makes this string empty.
// SetFromVariant called directly would keep the old text.
template <typename T>
WexoStringT<T>& WexoStringT<T>::operator=(const VARIANT& value) {
    return *this = WexoStringT(value);
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::operator+=(const VARIANT& value) {
    WexoStringT text(value);
    Append(text.pszData_, text.GetLength());
    return *this;
}

template <typename T>
void WexoStringT<T>::SetFromVariant(const VARIANT& value) {
    // VariantChangeType clears its destination before writing, so text must be initialised first.
    // The converted copy lives in text, and the caller's value stays as it was.
    VARIANT text;
    VariantInit(&text);
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR))) {
        // Up to the first NUL: the stored length is not used.
        const wchar_t* chars = text.bstrVal ? text.bstrVal : L"";
        int32_t length = TerminatedLength(chars);
        T* result;
        if constexpr (sizeof(T) == sizeof(wchar_t))
            result = NewChars(chars, length);
        else
            result = ConvertChars<char>(chars, length);
        // The characters are already copied at this point, so neither the release here nor the
        // VariantClear below can pull them away.
        StringDataHeader* old = Header();
        pszData_ = result;
        Release(old);
    }
    VariantClear(&text);
}

// The caller owns the BSTR and frees it with SysFreeString. Wide text is copied by its stored
// length, embedded NULs included; narrow text is converted through the ANSI code page.
template <typename T>
BSTR WexoStringT<T>::AllocSysString() const {
    if constexpr (sizeof(T) == sizeof(wchar_t))
        return SysAllocStringLen(pszData_, static_cast<UINT>(GetLength()));
    else
        return details::AllocSysStringFromNarrow(pszData_, GetLength());
}

// The old BSTR is freed only once the new one exists. If the allocation fails, *target keeps its
// old value and that is what the caller gets back. *target must hold null or a valid BSTR on
// entry.
template <typename T>
BSTR WexoStringT<T>::SetSysString(BSTR* target) const {
    if (!target) return nullptr;
    if (BSTR text = AllocSysString()) {
        SysFreeString(*target);
        *target = text;
    }
    return *target;
}

template <typename T>
StringDataHeader* WexoStringT<T>::GetDataHeader() const noexcept {
    return Header();
}

template <typename T>
void WexoStringT<T>::AddRef() noexcept {
    Header()->refCount.fetch_add(1, std::memory_order_relaxed);
}

// fetch_sub returns the count before the decrement, so 1 means this was the last owner.
// Acquire-release order makes the other owners' work on the block visible before it is freed.
template <typename T>
void WexoStringT<T>::Release(StringDataHeader* data) noexcept {
    if (data->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) std::free(data);
}

// On success the string is the sole owner of a block that holds at least length characters, with
// its text and stored length kept. On failure it returns false and the string is unchanged.
template <typename T>
bool WexoStringT<T>::MakeRoom(int32_t length, bool grow) noexcept {
    if (length < 0) length = 0;
    StringDataHeader* data = Header();
    // The acquire load pairs with the decrement in Release: once the count reads 1, former owners
    // are done with the block and it may be written in place.
    const bool shared = data->refCount.load(std::memory_order_acquire) > 1;
    if (!shared && length <= data->capacity) return true;
    // Covers the old text too, because all of it is copied even when a shorter length is asked
    // for. A shared block is therefore replaced by one without growth room.
    int32_t capacity = std::max(length, data->length);
    if (grow && !shared) {
        int64_t old = data->capacity;
        // A private block grows by half: from capacity 100, a request for 101 gives 150 and a
        // request for 400 gives 400. From 1073741825 upward it grows by 1048576 instead. The sum
        // is done in 64 bits and then capped at kMaxLength.
        int64_t grown = old < 1073741825 ? old + old / 2 : old + 1048576;
        capacity =
            static_cast<int32_t>(std::max<int64_t>(length, std::min<int64_t>(grown, kMaxLength)));
    }
    T* chars = TryAllocateStringData<T>(capacity, data->length, data->Chars<T>());
    if (!chars) return false;
    pszData_ = chars;
    Release(data);
    return true;
}

template <typename T>
void WexoStringT<T>::PrepareForWrite(int32_t length) {
    if (!MakeRoom(length, true)) details::StringFatal("out of memory for a string");
}

// Stores the length and writes the terminator, but does not fill characters added by a longer
// length. On a private block the length is clamped to capacity, so 10 on a block of 8 becomes 8.
template <typename T>
void WexoStringT<T>::SetLength(int32_t length) noexcept {
    StringDataHeader* data = Header();
    if (data->refCount.load(std::memory_order_acquire) > 1) {
        // Only a private block is written; a shared one is first copied.
        if (length == data->length) return;
        PrepareForWrite(length);
        data = Header();
    }
    length = std::clamp(length, 0, data->capacity);
    data->length = length;
    pszData_[length] = T(0);
}

// Access.

template <typename T>
T WexoStringT<T>::GetAt(int32_t index) const noexcept {
    // An index equal to the length is allowed and reads the terminator. Anything further out gives
    // zero as well, without touching memory.
    return index < 0 || index > GetLength() ? T(0) : pszData_[index];
}

template <typename T>
void WexoStringT<T>::SetAt(int32_t index, T ch) {
    // The terminator's slot is excluded here, unlike in GetAt, so a write cannot remove it. An
    // index out of range is ignored.
    if (index < 0 || index >= GetLength()) return;
    PrepareForWrite(GetLength());
    pszData_[index] = ch;
}

// Appending and setting.

template <typename T>
void WexoStringT<T>::Append(const T* text, int32_t count) {
    if (count < 1 || !text) return;
    StringDataHeader* data = Header();
    int32_t length = data->length;
    // An empty string takes a new exact block even if it had reserved room. The old block is
    // released after the copy, since text may lie in its spare part.
    if (length == 0) {
        pszData_ = AllocateStringData<T>(count, count, text);
        Release(data);
        return;
    }
    int32_t total = CheckedLength(int64_t{length} + count);
    // The new block is exact, not grown by half: its capacity is pinned for callers in the host
    // and the library alike, so a loop of appends copies the whole text each time.
    // The extra reference makes PrepareForWrite move into an exact new block and keeps the old
    // one (which text may point into) alive until the copy is done.
    AddRef();
    PrepareForWrite(total);
    std::memcpy(pszData_ + length, text, static_cast<size_t>(count) * sizeof(T));
    SetLength(total);
    // This drops the extra reference. The string's own reference to the old block was already
    // dropped inside PrepareForWrite, when it moved to the new one.
    Release(data);
}

template <typename T>
void WexoStringT<T>::Append(ViewT text) {
    Append(text.GetRawUnterminatedString(), text.GetLength());
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::operator+=(const WexoStringT& text) {
    Append(text.pszData_, text.GetLength());
    return *this;
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::operator+=(ViewT text) {
    Append(text);
    return *this;
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::operator+=(const T* text) {
    Append(text, TerminatedLength(text));
    return *this;
}

// Grows by half, unlike Append. Starting from the empty block, repeated calls give capacities 1,
// 2, 3, 4, 6, 9 and 13, so long runs seldom copy the text.
template <typename T>
void WexoStringT<T>::AppendCharSlow(T ch) {
    int32_t length = GetLength();
    int32_t total = CheckedLength(int64_t{length} + 1);
    PrepareForWrite(total);
    pszData_[length] = ch;
    SetLength(total);
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::operator+=(T ch) {
    AppendChar(ch);
    return *this;
}

// As with assignment from a pointer, text may be part of this string, because the old block is
// released last.
template <typename T>
void WexoStringT<T>::SetString(const T* text, int32_t count) {
    StringDataHeader* old = Header();
    pszData_ = NewChars(text, count);
    Release(old);
}

template <typename T>
void WexoStringT<T>::SetString(ViewT text) {
    SetString(text.GetRawUnterminatedString(), text.GetLength());
}

// Gives up the block along with its capacity. Use Truncate(0) to keep the room for refilling.
template <typename T>
void WexoStringT<T>::Empty() noexcept {
    StringDataHeader* old = Header();
    pszData_ = NilChars<T>();
    Release(old);
}

// Buffer access.

template <typename T>
T* WexoStringT<T>::GetBuffer(int32_t minLength) {
    // The text stays in place and the stored length does not change. After writing, the caller
    // must call ReleaseBuffer or ReleaseBufferSetLength so that length and terminator match the
    // new content.
    PrepareForWrite(minLength);
    return pszData_;
}

template <typename T>
T* WexoStringT<T>::GetBuffer() {
    PrepareForWrite(GetLength());
    return pszData_;
}

// Sets the length before the caller writes. When that makes the string longer, the added
// characters are not initialised and the caller has to fill them.
template <typename T>
T* WexoStringT<T>::GetBufferSetLength(int32_t length) {
    if (length < 0) length = 0;
    PrepareForWrite(length);
    SetLength(length);
    return pszData_;
}

template <typename T>
void WexoStringT<T>::ReleaseBuffer(int32_t newLength) {
    // A negative length means up to the first NUL. The scan is bounded by capacity, so a buffer
    // filled completely without a NUL gives the full capacity, and SetLength puts the terminator
    // in the slot behind it.
    if (newLength < 0) {
        auto capacity = static_cast<size_t>(GetAllocLength());
        size_t n;
        if constexpr (sizeof(T) == 1)
            n = strnlen(pszData_, capacity);
        else
            n = wcsnlen(pszData_, capacity);
        newLength = static_cast<int32_t>(n);
    }
    SetLength(newLength);
}

template <typename T>
void WexoStringT<T>::ReleaseBufferSetLength(int32_t newLength) {
    SetLength(newLength);
}

template <typename T>
void WexoStringT<T>::Truncate(int32_t length) {
    // Clamping to the current length means that this can shorten the string but not extend it into
    // unwritten characters.
    length = std::clamp(length, 0, GetLength());
    PrepareForWrite(length);
    SetLength(length);
}

// May reserve more than requested, since a private block that is too small grows by half.
template <typename T>
void WexoStringT<T>::Preallocate(int32_t length) {
    PrepareForWrite(length);
}

// Asks for exactly the needed room, and a failed allocation returns false with the text intact
// instead of ending the process.
template <typename T>
bool WexoStringT<T>::TryPreallocate(int32_t length) noexcept {
    return MakeRoom(length, false);
}

template <typename T>
void WexoStringT<T>::FreeExtra() {
    StringDataHeader* data = Header();
    if (data->capacity == data->length) return;
    pszData_ = AllocateStringData<T>(data->length, data->length, pszData_);
    Release(data);
}

// Deleting and inserting.

template <typename T>
int32_t WexoStringT<T>::Delete(int32_t start, int32_t count) {
    int32_t length = GetLength();
    start = std::max(start, 0);
    count = std::max(count, 0);
    if (start >= length) return length;
    // Cutting count down to what is left avoids computing start + count, which could overflow for
    // a large count.
    count = std::min(count, length - start);
    if (count < 1) return length;
    PrepareForWrite(length);
    // The ranges can overlap, hence memmove. Deleting 2 characters at 1 from "abcdef" moves "def"
    // down to index 1, giving "adef" with length 4. The terminator is not moved; SetLength writes
    // it.
    std::memmove(pszData_ + start, pszData_ + start + count,
                 static_cast<size_t>(length - start - count) * sizeof(T));
    SetLength(length - count);
    return length - count;
}

// Returns the number of characters removed, whereas Delete returns the length that remains.
template <typename T>
int32_t WexoStringT<T>::DeleteLeft(int32_t count) {
    int32_t k = std::clamp(count, 0, GetLength());
    Delete(0, k);
    return k;
}

template <typename T>
int32_t WexoStringT<T>::DeleteRight(int32_t count) {
    int32_t length = GetLength();
    int32_t k = std::clamp(count, 0, length);
    if (k >= 1) {
        PrepareForWrite(length - k);
        SetLength(length - k);
    }
    return k;
}

// An empty prefix counts as no match, so true means that text was really removed.
template <typename T>
bool WexoStringT<T>::RemoveLeft(ViewT prefix, CompareCase cmp) {
    if (prefix.IsEmpty() || !StartsWith(prefix, cmp)) return false;
    Delete(0, prefix.GetLength());
    return true;
}

template <typename T>
bool WexoStringT<T>::RemoveRight(ViewT suffix, CompareCase cmp) {
    if (suffix.IsEmpty() || !EndsWith(suffix, cmp)) return false;
    DeleteRight(suffix.GetLength());
    return true;
}

template <typename T>
int32_t WexoStringT<T>::Remove(T ch, CompareCase cmp) {
    CompareCase rule = CharRule(cmp);
    int32_t length = GetLength();
    int32_t first = View().Find(ch, 0, rule);
    if (first < 0) return 0;
    PrepareForWrite(length);
    // Kept characters are packed down over removed ones, and out cannot pass i. Removing 'a' from
    // "banana" starts at index 1, packs "bnn" and returns 3. Searching first spares a shared block
    // the copy when nothing matches.
    int32_t out = first;
    for (int32_t i = first; i < length; ++i)
        if (!details::CharsEqual(pszData_[i], ch, rule)) pszData_[out++] = pszData_[i];
    SetLength(out);
    return length - out;
}

template <typename T>
int32_t WexoStringT<T>::Insert(int32_t position, ViewT text) {
    int32_t length = GetLength();
    int32_t n = text.GetLength();
    if (n <= 0 || !text.GetRawUnterminatedString()) return length;
    // Text from this string's own block is copied out first, because making room may free that
    // block and shifting the tail may overwrite it. The nested call then sees a separate block and
    // goes straight on.
    if (PointsInto(text.GetRawUnterminatedString(), pszData_, GetAllocLength())) {
        WexoStringT copy(text);
        return Insert(position, ViewT(copy));
    }
    position = std::clamp(position, 0, length);
    int32_t total = CheckedLength(int64_t{length} + n);
    PrepareForWrite(total);
    // The tail must move before the text is written. Inserting "cd" at 2 in "abef" first moves
    // "ef" to index 4 and then fills the gap, giving "abcdef".
    std::memmove(pszData_ + position + n, pszData_ + position,
                 static_cast<size_t>(length - position) * sizeof(T));
    std::memcpy(pszData_ + position, text.GetRawUnterminatedString(),
                static_cast<size_t>(n) * sizeof(T));
    SetLength(total);
    return total;
}

template <typename T>
int32_t WexoStringT<T>::Insert(int32_t position, T ch) {
    return Insert(position, ViewT(&ch, 1));
}

// Replacing.

template <typename T>
int32_t WexoStringT<T>::Replace(ViewT oldText, ViewT newText, CompareCase cmp) {
    int32_t length = GetLength();
    int32_t oldLength = oldText.GetLength();
    // A null replacement counts as empty, so the matches are simply deleted.
    int32_t newLength = newText.GetRawUnterminatedString() ? newText.GetLength() : 0;
    if (length == 0 || oldLength <= 0) return 0;
    if (PointsInto(oldText.GetRawUnterminatedString(), pszData_, GetAllocLength()) ||
        PointsInto(newText.GetRawUnterminatedString(), pszData_, GetAllocLength())) {
        WexoStringT oldCopy(oldText), newCopy(newText);
        return Replace(ViewT(oldCopy), ViewT(newCopy), cmp);
    }
    // The matches are found once in the original text and the result is built in one pass, so
    // the tail moves once rather than at every match.
    std::vector<int32_t> matches;
    {
        ViewT self(pszData_, length);
        // The search resumes behind each match, so matches do not overlap: "aa" is found once in
        // "aaa".
        for (int32_t at = self.Find(oldText, 0, cmp); at >= 0;
             at = self.Find(oldText, at + oldLength, cmp))
            matches.push_back(at);
    }
    if (matches.empty()) return 0;
    auto count = static_cast<int32_t>(matches.size());
    // Worked out in 64 bits: length 10 with 3 matches of 2 characters replaced by 5 gives 10 + 3 *
    // 3 = 19.
    int64_t total = length + int64_t{count} * (newLength - oldLength);
    // A shrinking replace still reads the whole original text, so the room must not drop below
    // length. The matches are kept as offsets, which stay valid if the text moves to a new block
    // here.
    PrepareForWrite(std::max(CheckedLength(total), length));
    const T* replacement = newText.GetRawUnterminatedString();
    auto put = [&](int32_t to, int32_t from, int32_t n) {
        if (n > 0 && to != from)
            std::memmove(pszData_ + to, pszData_ + from, static_cast<size_t>(n) * sizeof(T));
    };
    auto paste = [&](int32_t to) {
        if (newLength > 0)
            std::memcpy(pszData_ + to, replacement, static_cast<size_t>(newLength) * sizeof(T));
    };
    if (newLength <= oldLength) {
        // Shrinking or equal: write forward; the write point never passes the read point.
        int32_t out = matches[0], in = matches[0];
        // Replacing "--" by "+" in "a--b--c" has matches at 1 and 4. It writes "+" at 1, moves "b"
        // from 3 to 2, writes "+" at 3 and moves "c" from 6 to 4: "a+b+c", length 5.
        for (int32_t i = 0; i < count; ++i) {
            int32_t at = matches[i];
            put(out, in, at - in);
            out += at - in;
            paste(out);
            out += newLength;
            in = at + oldLength;
        }
        put(out, in, length - in);
    } else {
        // Growing: write backward from the new end into the room PrepareForWrite made.
        int32_t out = static_cast<int32_t>(total), in = length;
        // Replacing "-" by "--" in "a-b-c" has a total of 7. It moves "c" from 4 to 6, writes "--"
        // at 4, moves "b" from 2 to 3 and writes "--" at 1. Going forward would overwrite text
        // that is still to be read.
        for (int32_t i = count - 1; i >= 0; --i) {
            int32_t after = matches[i] + oldLength;
            out -= in - after;
            put(out, after, in - after);
            out -= newLength;
            paste(out);
            in = matches[i];
        }
    }
    SetLength(static_cast<int32_t>(total));
    return count;
}

template <typename T>
int32_t WexoStringT<T>::Replace(T oldCh, T newCh, CompareCase cmp) {
    CompareCase rule = CharRule(cmp);
    // The shortcut holds only for case-sensitive matching. With IgnoreCase, replacing 'a' by 'a'
    // still turns an 'A' into 'a'.
    if (rule == CompareCase::CaseSensitive && oldCh == newCh) return 0;
    int32_t length = GetLength();
    int32_t first = View().Find(oldCh, 0, rule);
    if (first < 0) return 0;
    PrepareForWrite(length);
    int32_t count = 0;
    for (int32_t i = first; i < length; ++i) {
        if (details::CharsEqual(pszData_[i], oldCh, rule)) {
            pszData_[i] = newCh;
            ++count;
        }
    }
    return count;
}

// Comparing.

template <typename T>
int32_t WexoStringT<T>::Collate(const T* other) const noexcept {
    static const T kEmpty[1] = {T(0)};
    // Null compares as an empty string. The narrow version follows the C runtime's current locale
    // through strcoll, while the wide one uses the same comparison helper as CollateNoCase.
    if (!other) other = kEmpty;
    if constexpr (sizeof(T) == 1)
        return std::strcoll(pszData_, other);
    else
        return details::CompareTerminated(pszData_, other, CompareCase::CaseSensitive);
}

template <typename T>
int32_t WexoStringT<T>::CollateNoCase(const T* other) const noexcept {
    static const T kEmpty[1] = {T(0)};
    return details::CompareTerminated(pszData_, other ? other : kEmpty, CompareCase::IgnoreCase);
}

// Sub-strings.

template <typename T>
WexoStringT<T> WexoStringT<T>::Left(int32_t count) const {
    int32_t k = std::max(count, 0);
    // Asking for the whole text or more returns a copy that shares this block, so no characters
    // are copied.
    if (k >= GetLength()) return *this;
    return WexoStringT(pszData_, k);
}

template <typename T>
WexoStringT<T> WexoStringT<T>::Right(int32_t count) const {
    int32_t k = std::max(count, 0);
    int32_t length = GetLength();
    if (k >= length) return *this;
    return WexoStringT(pszData_ + (length - k), k);
}

template <typename T>
WexoStringT<T> WexoStringT<T>::Mid(int32_t start, int32_t count) const {
    int32_t length = GetLength();
    start = std::max(start, 0);
    count = std::max(count, 0);
    if (start > length) return WexoStringT();
    // Limits count without adding it to start, which could overflow. Mid(3, 10) on "hello" gives a
    // count of 2 and returns "lo".
    count = std::min(count, length - start);
    if (count < 1) return WexoStringT();
    if (start == 0 && count == length) return *this;
    return WexoStringT(pszData_ + start, count);
}

template <typename T>
WexoStringT<T> WexoStringT<T>::Mid(int32_t start) const {
    int32_t length = GetLength();
    // A negative start passes the full length, as the other overload treats that start as 0. A
    // start past the end gives a count of 0 and so an empty result.
    return Mid(start, start < 0 ? length : length - std::min(start, length));
}

template <typename T>
WexoStringT<T> WexoStringT<T>::SpanIncluding(ViewT set, CompareCase cmp) const {
    return WexoStringT(View().SpanIncluding(set, cmp));
}

template <typename T>
WexoStringT<T> WexoStringT<T>::SpanExcluding(ViewT set, CompareCase cmp) const {
    return WexoStringT(View().SpanExcluding(set, cmp));
}

template <typename T>
WexoStringT<T> WexoStringT<T>::Tokenize(ViewT delimiters, int32_t& position,
                                        CompareCase cmp) const {
    return WexoStringT(View().Tokenize(delimiters, position, cmp));
}

// Case and order.

namespace {

// Stops at the first NUL even when the stored length goes further, so text behind an embedded NUL
// keeps its case.
template <typename T>
void MapUpToNul(T* chars, int32_t length, T (*map)(T) noexcept) {
    for (int32_t i = 0; i < length && chars[i] != T(0); ++i) chars[i] = map(chars[i]);
}

}  // namespace

template <typename T>
WexoStringT<T>& WexoStringT<T>::MakeUpper() {
    // The characters are changed in place, so the block has to be private first; otherwise the
    // copies sharing it would change too.
    PrepareForWrite(GetLength());
    MapUpToNul(pszData_, GetLength(), details::AsciiUpper<T>);
    return *this;
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::MakeLower() {
    PrepareForWrite(GetLength());
    MapUpToNul(pszData_, GetLength(), details::AsciiLower<T>);
    return *this;
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::MakeReverse() {
    int32_t length = GetLength();
    PrepareForWrite(length);
    // Works on the stored length, so embedded NULs are reversed along with the rest, unlike in the
    // case methods.
    std::reverse(pszData_, pszData_ + length);
    return *this;
}

// Trimming.

template <typename T>
WexoStringT<T>& WexoStringT<T>::TrimRight() {
    Truncate(View().TrimRight().GetLength());
    return *this;
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::TrimLeft() {
    // The view's trimmed length tells how many leading characters go: 7 characters trimmed to 5
    // means deleting the first 2.
    Delete(0, GetLength() - View().TrimLeft().GetLength());
    return *this;
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::Trim() {
    // Trimming the right end first leaves fewer characters for TrimLeft to shift down.
    TrimRight();
    return TrimLeft();
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::TrimRight(ViewT set, CompareCase cmp) {
    if (set.IsEmpty() || pszData_[0] == T(0)) return *this;
    int32_t length = GetLength();
    // run holds the start of the latest unbroken run of set characters, or -1 after a character
    // outside the set. In "ab--c--" with set "-" it becomes 2, is reset at "c", and ends at 5.
    int32_t run = -1;
    for (int32_t i = 0; i < length && pszData_[i] != T(0); ++i) {
        if (set.Find(pszData_[i], 0, cmp) >= 0) {
            if (run < 0) run = i;
        } else {
            run = -1;
        }
    }
    // Cuts from the run to the stored end: 7 - 5 = 2 characters in that example. The scan stops at
    // the first NUL, so when a run ends there, whatever follows the NUL is cut with it.
    if (run >= 0) DeleteRight(length - run);
    return *this;
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::TrimLeft(ViewT set, CompareCase cmp) {
    if (set.IsEmpty()) return *this;
    int32_t length = GetLength();
    int32_t k = 0;
    while (k < length && pszData_[k] != T(0) && set.Find(pszData_[k], 0, cmp) >= 0) ++k;
    // With nothing to trim, k is 0 and Delete returns before it would copy a shared block.
    Delete(0, k);
    return *this;
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::Trim(ViewT set, CompareCase cmp) {
    TrimRight(set, cmp);
    return TrimLeft(set, cmp);
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::TrimRight(T ch, CompareCase cmp) {
    // The view points at the parameter, which lives until the nested call returns. CharRule is
    // applied here because the set version passes cmp on unchanged.
    return TrimRight(ViewT(&ch, 1), CharRule(cmp));
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::TrimLeft(T ch, CompareCase cmp) {
    return TrimLeft(ViewT(&ch, 1), CharRule(cmp));
}

template <typename T>
WexoStringT<T>& WexoStringT<T>::Trim(T ch, CompareCase cmp) {
    TrimRight(ch, cmp);
    return TrimLeft(ch, cmp);
}

// The member templates are defined in this source file, so other files depend on these two
// instantiations at link time. They must stay below the member definitions, as a member defined
// later would not be included.
template class WexoStringT<char>;
template class WexoStringT<wchar_t>;

// Concatenation.

namespace {

// Null pointers and negative lengths count as empty. The total is checked before any memory is
// requested.
template <typename T>
WexoStringT<T> Concatenate(const T* a, int32_t aLength, const T* b, int32_t bLength) {
    aLength = a ? std::max(aLength, 0) : 0;
    bLength = b ? std::max(bLength, 0) : 0;
    int32_t total = CheckedLength(int64_t{aLength} + bLength);
    WexoStringT<T> result;
    // The new string sits on the shared empty block, so this makes a private block of exactly
    // total characters. The stored length stays 0 until ReleaseBufferSetLength sets it, which also
    // preserves embedded NULs because nothing is scanned.
    T* chars = result.GetBuffer(total);
    if (aLength) std::memcpy(chars, a, static_cast<size_t>(aLength) * sizeof(T));
    if (bLength) std::memcpy(chars + aLength, b, static_cast<size_t>(bLength) * sizeof(T));
    result.ReleaseBufferSetLength(total);
    return result;
}

}  // namespace

WexoStringT<char> operator+(WexoStringViewT<char> a, WexoStringViewT<char> b) {
    return Concatenate(a.GetRawUnterminatedString(), a.GetLength(), b.GetRawUnterminatedString(),
                       b.GetLength());
}
// The single character is passed by the address of the parameter, as text of length 1, so a NUL
// character is appended like any other.
WexoStringT<char> operator+(WexoStringViewT<char> a, char b) {
    return Concatenate(a.GetRawUnterminatedString(), a.GetLength(), &b, 1);
}
WexoStringT<char> operator+(char a, WexoStringViewT<char> b) {
    return Concatenate(&a, 1, b.GetRawUnterminatedString(), b.GetLength());
}
WexoStringT<wchar_t> operator+(WexoStringViewT<wchar_t> a, WexoStringViewT<wchar_t> b) {
    return Concatenate(a.GetRawUnterminatedString(), a.GetLength(), b.GetRawUnterminatedString(),
                       b.GetLength());
}
WexoStringT<wchar_t> operator+(WexoStringViewT<wchar_t> a, wchar_t b) {
    return Concatenate(a.GetRawUnterminatedString(), a.GetLength(), &b, 1);
}
WexoStringT<wchar_t> operator+(wchar_t a, WexoStringViewT<wchar_t> b) {
    return Concatenate(&a, 1, b.GetRawUnterminatedString(), b.GetLength());
}

}  // namespace WexoPlatform
