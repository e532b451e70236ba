// IDispatch, the automation interface the host hands over as its application object. Nothing
// here calls through it by name, so its own slots answer E_NOTIMPL unless an object overrides them.
#pragma once

#include "platform/win/com.h"
#include "platform/win/variant.h"

using DISPID = LONG;
using LCID = DWORD;
struct ITypeInfo;

struct DISPPARAMS {
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO;

inline constexpr IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* /*count*/) { return E_NOTIMPL; }
    virtual HRESULT GetTypeInfo(UINT /*index*/, LCID /*locale*/, ITypeInfo** /*info*/) {
        return E_NOTIMPL;
    }
    virtual HRESULT GetIDsOfNames(REFIID /*riid*/, wchar_t** /*names*/, UINT /*count*/,
                                  LCID /*locale*/, DISPID* /*ids*/) {
        return E_NOTIMPL;
    }
    virtual HRESULT Invoke(DISPID /*member*/, REFIID /*riid*/, LCID /*locale*/, WORD /*flags*/,
                           DISPPARAMS* /*params*/, VARIANT* /*result*/, EXCEPINFO* /*exception*/,
                           UINT* /*argumentError*/) {
        return E_NOTIMPL;
    }

protected:
    ~IDispatch() = default;
};
