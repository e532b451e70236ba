/*
 * Allocates strings as one malloc block of byte length, characters and terminator, and hands out a
 * pointer to the characters. The length and free functions step back from that pointer to the
 * prefix, so they work only on strings allocated here.
 */
#include "platform/win/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The prefix holds the byte length, as the stored form does on Windows.
using Prefix = uint32_t;

// Keeps prefix, text and terminator within 32 bits. With 4-byte characters the limit is
// 1073741821.
constexpr UINT kMaxLength = (UINT32_MAX - sizeof(Prefix) - sizeof(OLECHAR)) / sizeof(OLECHAR);

Prefix* PrefixOf(BSTR text) { return reinterpret_cast<Prefix*>(text) - 1; }

BSTR Allocate(UINT len) {
    if (len > kMaxLength) return nullptr;
    void* block = std::malloc(sizeof(Prefix) + (static_cast<size_t>(len) + 1) * sizeof(OLECHAR));
    if (!block) return nullptr;
    auto* prefix = static_cast<Prefix*>(block);
    *prefix = static_cast<Prefix>(len * sizeof(OLECHAR));
    BSTR text = reinterpret_cast<BSTR>(prefix + 1);
    // The terminator is not counted in the prefix: "abc" stores 12 bytes, and SysStringLen gives
    // 3.
    text[len] = L'\0';
    return text;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
    BSTR result = Allocate(len);
    if (!result) return nullptr;
    if (text)
        std::memcpy(result, text, static_cast<size_t>(len) * sizeof(OLECHAR));
    else
        std::wmemset(result, L'\0', len);
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    size_t len = std::wcslen(text);
    // Checked before the cast, which could otherwise cut a huge length down to a small one.
    if (len > kMaxLength) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(len));
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT len) {
    if (!target) return FALSE;
    BSTR result = Allocate(len);
    if (!result) return FALSE;
    BSTR old = *target;
    if (text) {
        std::memcpy(result, text, static_cast<size_t>(len) * sizeof(OLECHAR));
    } else {
        UINT keep = old ? SysStringLen(old) : 0;
        // Shrinking from 5 to 3 keeps 3 characters; growing from 3 to 5 keeps 3 and zeroes 2.
        if (keep > len) keep = len;
        if (keep) std::memcpy(result, old, static_cast<size_t>(keep) * sizeof(OLECHAR));
        std::wmemset(result + keep, L'\0', len - keep);
    }
    // Freed only after the copy: text may lie inside the old string.
    SysFreeString(old);
    *target = result;
    return TRUE;
}

void SysFreeString(BSTR text) {
    if (text) std::free(PrefixOf(text));
}

UINT SysStringLen(BSTR text) { return text ? *PrefixOf(text) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR text) { return text ? *PrefixOf(text) : 0; }
