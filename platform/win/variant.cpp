/*
 * Manages tagged values whose one owned resource is a BSTR, and turns the scalar kinds into text.
 * Each entry point rejects null arguments or unknown kinds first, since the tag decides how the
 * union is read and whether it is freed. Copying and converting follow one pattern: build the new
 * content aside, clear the target, then store. A failure on the way therefore leaves the target as
 * it was, and the new string is freed if the target cannot be cleared.
 */
#include "platform/win/variant.h"

#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

namespace {

bool IsKnown(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_BSTR:
        case VT_BOOL:
        case VT_UI4:
        case VT_I8:
            return true;
        default:
            return false;
    }
}

template <typename N>
std::string IntegerText(N value) {
    // The longest 64-bit value with its sign takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no check.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Fifteen significant digits for doubles and seven for floats, exponent as "E+20".
template <typename F>
std::string RealText(F value, int precision) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    // Negative zero, and only that, prints as "-0"; the sign is dropped so both zeros read the
    // same.
    if (text == "-0") text = "0";
    return text;
}

BSTR WidenAscii(const std::string& text) {
    // A null source asks for a string of the given length, which the loop then fills.
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    if (!result) return nullptr;
    for (size_t i = 0; i < text.size(); ++i) result[i] = static_cast<unsigned char>(text[i]);
    return result;
}

HRESULT ToText(const VARIANT& source, BSTR* out) {
    std::string text;
    switch (source.vt) {
        case VT_EMPTY:
            break;
        case VT_NULL:
            return DISP_E_TYPEMISMATCH;
        case VT_I2:
            text = IntegerText(source.iVal);
            break;
        case VT_I4:
            text = IntegerText(source.lVal);
            break;
        case VT_I8:
            text = IntegerText(source.llVal);
            break;
        case VT_UI4:
            text = IntegerText(source.ulVal);
            break;
        case VT_R4:
            text = RealText(source.fltVal, 7);
            break;
        case VT_R8:
            text = RealText(source.dblVal, 15);
            break;
        case VT_BOOL:
            text = source.boolVal ? "True" : "False";
            break;
        case VT_BSTR:
            *out = SysAllocStringLen(source.bstrVal, SysStringLen(source.bstrVal));
            return *out ? S_OK : E_OUTOFMEMORY;
        default:
            return DISP_E_BADVARTYPE;
    }
    *out = WidenAscii(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

void VariantInit(VARIANT* var) {
    if (!var) return;
    std::memset(var, 0, sizeof *var);
    var->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* var) {
    if (!var) return E_INVALIDARG;
    // An unknown kind is refused untouched, because nothing tells whether its union holds a
    // pointer to free.
    if (!IsKnown(var->vt)) return DISP_E_BADVARTYPE;
    if (var->vt == VT_BSTR) SysFreeString(var->bstrVal);
    VariantInit(var);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (!IsKnown(source->vt)) return DISP_E_BADVARTYPE;
    if (dest == source) return S_OK;
    // This plain copy still shares the source's string. A non-null BSTR is duplicated before dest
    // is cleared, so running out of memory costs dest nothing; a null BSTR stays null.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        // The duplicate has no other owner yet. dest can fail here when its own kind is unknown.
        if (copy.vt == VT_BSTR) SysFreeString(copy.bstrVal);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT /*flags*/, VARTYPE vt) {
    if (!dest || !source) return E_INVALIDARG;
    if (!IsKnown(source->vt) || !IsKnown(vt)) return DISP_E_BADVARTYPE;
    // Same-kind requests go to VariantCopy first, so VT_NULL to VT_NULL succeeds although VT_NULL
    // has no text.
    if (source->vt == vt) return VariantCopy(dest, source);
    if (vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    BSTR text = nullptr;
    HRESULT hr = ToText(*source, &text);
    if (FAILED(hr)) return hr;
    // The source is read completely before dest is cleared: they may be the same VARIANT.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        SysFreeString(text);
        return hr;
    }
    dest->vt = VT_BSTR;
    dest->bstrVal = text;
    return S_OK;
}
