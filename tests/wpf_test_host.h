// What the hosting tests stand in for on the host's side: a visible top-level window to host
// controls in, and the host's application object.
#pragma once

#include "platform/win/dispatch.h"
#include "platform/win/window.h"

namespace WexoTest {

// A visible top-level window, destroyed with the object.
struct HostWindow {
    explicit HostWindow(const wchar_t* title = L"host", int width = 800, int height = 600) {
        hwnd = CreateWindowExW(0, L"", title, WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                               nullptr, nullptr);
    }
    ~HostWindow() { DestroyWindow(hwnd); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND hwnd;
};

// An application object that only counts its references.
struct FakeApplication final : IDispatch {
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = iid == IID_IUnknown || iid == IID_IDispatch ? this : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

}  // namespace WexoTest
