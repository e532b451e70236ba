// A small tagged value of OLE Automation: the scalar kinds and BSTR, with copy, clear and the
// conversion to text. Text from numbers never follows the process locale; VT_BOOL reads
// "True" or "False", as in the invariant locale.
#pragma once

#include "platform/export.h"
#include "platform/win/bstr.h"
#include "platform/win/types.h"

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using FLOAT = float;
using DOUBLE = double;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI4 = 19,
    VT_I8 = 20,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        SHORT iVal;
        ULONG ulVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
    };
};

// Sets VT_EMPTY without looking at the old content.
WEXO_EXPORT void VariantInit(VARIANT* var);
// Frees what the value owns and leaves VT_EMPTY; DISP_E_BADVARTYPE for an unknown kind.
WEXO_EXPORT HRESULT VariantClear(VARIANT* var);
// Clears dest, then copies source into it (a BSTR is duplicated).
WEXO_EXPORT HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// Converts source to the kind vt into dest (dest may be source). Every kind converts to
// VT_BSTR except VT_NULL (DISP_E_TYPEMISMATCH); VT_EMPTY gives an empty BSTR. A kind converts
// to itself by copy. Other targets answer DISP_E_TYPEMISMATCH. dest is left unchanged on failure.
WEXO_EXPORT HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags,
                                      VARTYPE vt);
