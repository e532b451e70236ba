// A headless window manager: a registry of windows with parent, ordered children, owner, styles,
// rectangle, flags, procedure, thread and one user slot, plus per-thread focus and active window.
// Handles are tagged counters that are never reused, so a stale handle is simply unknown. Every
// function answers 0, FALSE or null with ERROR_INVALID_WINDOW_HANDLE for a null or stale handle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/win/last_error.h"
#include "platform/win/types.h"

struct HWND__;
using HWND = HWND__*;
using HINSTANCE = void*;
using HMENU = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;

struct POINT {
    LONG x;
    LONG y;
};

struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using RECT = tagRECT;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_TABSTOP = 0x00010000;

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HWNDPARENT = -8;  // the owner
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
// As the parent of CreateWindowExW: a message-only window, top-level but never listed or owned.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(-3);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// There are no window classes: the class name is ignored and the procedure is DefWindowProcW
// until GWLP_WNDPROC sets one. Without WS_CHILD the given parent becomes the owner (its
// top-level window) and the window is top-level. The window belongs to the calling thread.
// Null with ERROR_TLW_WITH_WSCHILD for a child without a parent.
WEXO_EXPORT HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* windowName,
                                 DWORD style, int x, int y, int width, int height, HWND parent,
                                 HMENU menu, HINSTANCE instance, void* param);
// Destroys the windows it owns, then sends WM_DESTROY to the window and then to its children
// (parents before children), then WM_NCDESTROY to the children and last to the window (children
// before parents); each handle goes stale after its WM_NCDESTROY. Only the window's own thread
// may destroy it (ERROR_ACCESS_DENIED otherwise).
WEXO_EXPORT BOOL DestroyWindow(HWND hwnd);
// Answers 0 for every message except WM_CLOSE, which destroys the window.
WEXO_EXPORT LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Never sets the last error: a null or stale handle is simply not a window.
WEXO_EXPORT BOOL IsWindow(HWND hwnd);
WEXO_EXPORT BOOL IsChild(HWND parent, HWND hwnd);
// The parent of a child window, the owner of a WS_POPUP window, else null.
WEXO_EXPORT HWND GetParent(HWND hwnd);
// Children are ordered by creation unless SetWindowPos moves them; top-level windows likewise.
WEXO_EXPORT HWND GetWindow(HWND hwnd, UINT command);
// In screen coordinates: the window's rectangle offset by those of its ancestors.
WEXO_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
// There is no non-client area: (0, 0, width, height).
WEXO_EXPORT BOOL GetClientRect(HWND hwnd, RECT* rect);
// Position relative to the parent; negative sizes are kept as 0. insertAfter is HWND_TOP,
// HWND_BOTTOM or a sibling.
WEXO_EXPORT BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                              UINT flags);
// Answers whether the window was visible before.
WEXO_EXPORT BOOL ShowWindow(HWND hwnd, int command);
// The window and all its ancestors are visible.
WEXO_EXPORT BOOL IsWindowVisible(HWND hwnd);
// Sends WM_ENABLE to that window only (its children keep their own flags) when the state
// changes; answers whether the window was disabled before.
WEXO_EXPORT BOOL EnableWindow(HWND hwnd, BOOL enable);
WEXO_EXPORT BOOL IsWindowEnabled(HWND hwnd);
WEXO_EXPORT LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Answers the previous value. WS_VISIBLE and WS_DISABLED in GWL_STYLE are the window's flags.
// GWLP_HWNDPARENT sets a top-level window's owner (the given window's top-level window); an
// owner chain leading back to the window is refused with ERROR_INVALID_PARAMETER.
WEXO_EXPORT LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
WEXO_EXPORT int GetWindowTextW(HWND hwnd, wchar_t* text, int capacity);
WEXO_EXPORT DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
WEXO_EXPORT DWORD GetCurrentThreadId();

// Focus and the active window belong to the calling thread. SetFocus sends WM_KILLFOCUS to the
// old window (wParam: the new one), then WM_SETFOCUS to the new one (wParam: the old one), and
// makes the new window's top-level window active; a window of another thread is refused with
// ERROR_ACCESS_DENIED. Both answer the previous window.
WEXO_EXPORT HWND SetFocus(HWND hwnd);
WEXO_EXPORT HWND GetFocus();
// Only top-level windows become active; a child activates its top-level window.
WEXO_EXPORT HWND SetActiveWindow(HWND hwnd);
WEXO_EXPORT HWND GetActiveWindow();

namespace Platform::Win32 {

// One line per window, children indented below their parent, owned windows named by their
// owner's text: '"text" x,y wxh visible|hidden enabled|disabled [owner "text"]'. With a null
// root every top-level window is listed in order.
WEXO_EXPORT std::string DumpWindowTree(HWND root = nullptr);

}  // namespace Platform::Win32
