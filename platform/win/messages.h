// Window messages over per-thread queues: synchronous sends to windows of the calling thread,
// posts to any thread's queue, the message loop functions and the key state that dequeued key
// messages update. No call blocks: an empty queue asks the idle hook whether input may come.
#pragma once

#include "platform/export.h"
#include "platform/win/window.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_UPDATEUISTATE = 0x0128;
constexpr UINT WM_USER = 0x0400;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Calls the window's procedure at once. A window of another thread is refused: 0 with
// ERROR_ACCESS_DENIED (the model never blocks one thread on another).
WEXO_EXPORT LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message on the window's thread; a null window posts to the calling thread.
WEXO_EXPORT BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT is delivered once the posted messages before it are gone.
WEXO_EXPORT void PostQuitMessage(int exitCode);
// The next message of the calling thread's queue within the filter (a window and its children,
// a message range; zeros take all). Answers 0 for WM_QUIT, and also when the queue is empty and
// the idle hook says no input will come (msg is then an empty WM_QUIT), so a loop ends instead
// of waiting forever.
WEXO_EXPORT BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// As GetMessageW without waiting: FALSE when nothing matches.
WEXO_EXPORT BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Posts WM_CHAR for a WM_KEYDOWN of a key that types a character (letters follow VK_SHIFT).
WEXO_EXPORT BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window; 0 for a thread message or a stale window.
WEXO_EXPORT LRESULT DispatchMessageW(const MSG* msg);
// The calling thread's key state as of the key messages it has dequeued: the high bit (the
// result is negative) while the key is down, bit 0 toggled by each press.
WEXO_EXPORT SHORT GetKeyState(int virtualKey);

namespace Platform::Win32 {

// Asked by GetMessageW when the queue is empty: true when input may have arrived and the queue
// should be read again, false when none will come.
using IdleHook = bool (*)();
// Replaces the process's idle hook (null restores the default, which answers false) and answers
// the previous one.
WEXO_EXPORT IdleHook SetIdleHook(IdleHook hook);
// Sets the calling thread's key state as if the key had been pressed or released.
WEXO_EXPORT void SetKeyState(int virtualKey, bool down);

}  // namespace Platform::Win32
