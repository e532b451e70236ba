/*
 * Keeps the process's windows as records in one table and answers the window calls from it. Parent
 * links and child lists form the trees, and two more lists order the windows without a parent. A
 * call locks the table, finds the record, then reads or changes it; calls that have to notify a
 * window release the lock before they send the message, since a window procedure may call back in
 * here. Focus and activation are kept per thread. Destruction marks a whole subtree first, then
 * sends its messages and removes the records one by one.
 */
#include "platform/win/window.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win/messages.h"
#include "platform/win/utf8.h"

constexpr DWORD ERROR_INVALID_INDEX = 1413;

namespace {

// The low byte of every handle, so a small integer or a stray pointer is never taken for one.
constexpr uintptr_t kHandleTag = 0x5A;

// parent and owner are never both set: a window made with WS_CHILD gets a parent, any other may
// get an owner.
struct Window {
    HWND parent = nullptr;
    HWND owner = nullptr;
    // Front is the top of the z-order and back is the bottom; the lists in Registry are ordered
    // the same way.
    std::vector<HWND> children;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    RECT rect{};  // relative to the parent's client area
    WNDPROC proc = DefWindowProcW;
    // The creating thread. Only it may destroy the window or give it focus or activation.
    DWORD thread = 0;
    LONG_PTR user = 0;
    std::wstring text;
    bool messageOnly = false;
    // Set for a whole subtree before its first WM_DESTROY, so a nested DestroyWindow on any of
    // these windows returns at once.
    bool destroying = false;
};

// No procedure runs while `lock` is held: callers copy what they need and unlock first.
struct Registry {
    std::mutex lock;
    // Only ever counts up, so the handle of a destroyed window is not given to a later one.
    uint64_t next = 1;
    std::unordered_map<HWND, Window> windows;
    std::vector<HWND> topLevel;
    std::vector<HWND> messageOnly;  // top-level but never listed among the others
};

// Never destroyed, so windows can still be asked about from exit handlers.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Each thread sees only its own pair, so these are read without the registry's lock.
thread_local HWND t_focus = nullptr;
thread_local HWND t_active = nullptr;

// Looks a window up under the registry's lock; a null or stale handle sets the last error.
Window* Find(Registry& r, HWND hwnd) {
    auto it = hwnd ? r.windows.find(hwnd) : r.windows.end();
    if (it == r.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// The window whose rectangle a query asks for, or null with the error set.
const Window* FindForRect(Registry& r, HWND hwnd, const RECT* rect) {
    const Window* w = Find(r, hwnd);
    if (w && !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return w;
}

std::vector<HWND>& Siblings(Registry& r, const Window& w) {
    if (w.parent) return r.windows.at(w.parent).children;
    return w.messageOnly ? r.messageOnly : r.topLevel;
}

// Climbs parent links and ignores owners. hwnd must be in the table, or at() throws.
HWND TopLevelOf(Registry& r, HWND hwnd) {
    while (true) {
        const Window& w = r.windows.at(hwnd);
        if (!w.parent) return hwnd;
        hwnd = w.parent;
    }
}

// The root counts as part of its own subtree. A stale hwnd is simply not found and gives false.
bool IsInSubtree(Registry& r, HWND root, HWND hwnd) {
    for (auto it = r.windows.find(hwnd); it != r.windows.end();
         it = r.windows.find(it->second.parent)) {
        if (it->first == root) return true;
        if (!it->second.parent) break;
    }
    return false;
}

// Parents before children for WM_DESTROY, children before parents for WM_NCDESTROY.
void CollectSubtree(Registry& r, HWND hwnd, std::vector<HWND>& preOrder,
                    std::vector<HWND>& postOrder) {
    Window& w = r.windows.at(hwnd);
    // Marking and collecting happen under one lock. The lists hold handles, not pointers, because
    // procedures may change the table while the messages go out.
    w.destroying = true;
    preOrder.push_back(hwnd);
    for (HWND child : w.children) CollectSubtree(r, child, preOrder, postOrder);
    // For a window P with children X and Y, preOrder becomes P, X, Y and postOrder X, Y, P.
    postOrder.push_back(hwnd);
}

void Unlink(Registry& r, HWND hwnd) {
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) return;
    Window& w = it->second;
    auto parent = w.parent ? r.windows.find(w.parent) : r.windows.end();
    std::vector<HWND>* siblings =
        w.parent ? (parent != r.windows.end() ? &parent->second.children : nullptr)
                 : (w.messageOnly ? &r.messageOnly : &r.topLevel);
    if (siblings) std::erase(*siblings, hwnd);
    // Children still listed lose their link, so no parent handle points to an erased record.
    for (HWND child : w.children) {
        auto c = r.windows.find(child);
        if (c != r.windows.end()) c->second.parent = nullptr;
    }
    // Erasing comes last because w and its child list live inside this entry.
    r.windows.erase(it);
}

// Negative sizes count as zero, which keeps right >= left and bottom >= top.
LONG Clamp(int size) { return size < 0 ? 0 : size; }

void AppendUtf8(std::string& out, const std::wstring& text) {
    for (wchar_t c : text) {
        const auto v = static_cast<uint32_t>(c);
        Platform::Win32::EncodeUtf8Char(Platform::Win32::IsScalarValue(v) ? v : 0xFFFD,
                                        [&](char byte) { out += byte; });
    }
}

// Writes one line per window, children indented two more spaces. A visible window titled Main at
// 10,20, 300 wide and 200 high, gives: "Main" 10,20 300x200 visible enabled. Positions stay
// relative to the parent.
void DumpWindow(Registry& r, HWND hwnd, int depth, std::string& out) {
    const Window& w = r.windows.at(hwnd);
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += '"';
    AppendUtf8(out, w.text);
    out += "\" " + std::to_string(w.rect.left) + "," + std::to_string(w.rect.top) + " " +
           std::to_string(w.rect.right - w.rect.left) + "x" +
           std::to_string(w.rect.bottom - w.rect.top);
    out += (w.style & WS_VISIBLE) ? " visible" : " hidden";
    out += (w.style & WS_DISABLED) ? " disabled" : " enabled";
    if (w.owner) {
        out += " owner \"";
        AppendUtf8(out, r.windows.at(w.owner).text);
        out += '"';
    }
    out += '\n';
    for (HWND child : w.children) DumpWindow(r, child, depth + 1, out);
}

}  // namespace

DWORD GetCurrentThreadId() {
    // The kernel is asked once per thread; later calls return the kept value.
    thread_local const auto id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

// Adds a record and returns its handle. The class name, instance and creation parameter are not
// used, and no message is sent. The window starts with DefWindowProcW, so a caller installs its
// own procedure through SetWindowLongPtrW.
HWND CreateWindowExW(DWORD exStyle, const wchar_t* /*className*/, const wchar_t* windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE /*instance*/, void* /*param*/) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    Window w;
    // HWND_MESSAGE is a marker, not a window, so it must be replaced before the lookup below.
    // WS_CHILD goes too, as it would demand a real parent.
    if (parent == HWND_MESSAGE) {
        w.messageOnly = true;
        parent = nullptr;
        style &= ~WS_CHILD;
    }
    if (parent && !Find(r, parent)) return nullptr;
    if (style & WS_CHILD) {
        if (!parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        w.parent = parent;
        // For a child, the menu argument carries its id.
        w.id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parent) {
        // Without WS_CHILD the parent argument names an owner, and owners are top-level: passing a
        // button inside a dialog makes the dialog the owner.
        w.owner = TopLevelOf(r, parent);
    }
    w.style = style;
    w.exStyle = exStyle;
    w.rect = {x, y, x + Clamp(width), y + Clamp(height)};
    w.thread = GetCurrentThreadId();
    if (windowName) w.text = windowName;
    // The counter sits above the tag byte: the first handle is 0x15A, the second 0x25A.
    const auto hwnd = reinterpret_cast<HWND>((r.next++ << 8) | kHandleTag);
    r.windows.emplace(hwnd, std::move(w));
    // The new window goes to the bottom of the z-order. Siblings is asked about the stored record
    // because w has been moved from.
    Siblings(r, r.windows.at(hwnd)).push_back(hwnd);
    return hwnd;
}

// Works in stages: gather and destroy the owned windows, mark the subtree and take focus and
// activation from it, then send the messages and remove the records. The lock is dropped whenever
// a procedure may run, so the state is checked again after each such gap. A window already being
// destroyed counts as success.
BOOL DestroyWindow(HWND hwnd) {
    Registry& r = TheRegistry();
    std::vector<HWND> owned;
    {
        std::lock_guard guard(r.lock);
        Window* w = Find(r, hwnd);
        if (!w) return FALSE;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return TRUE;
        // Handles are gathered first because destroying a window takes the lock again and changes
        // this list.
        for (HWND top : r.topLevel) {
            Window& other = r.windows.at(top);
            if (other.owner != hwnd) continue;
            // Another thread's window cannot be destroyed from here: it loses its owner.
            if (other.thread == w->thread)
                owned.push_back(top);
            else
                other.owner = nullptr;
        }
    }
    for (HWND window : owned) DestroyWindow(window);

    std::vector<HWND> preOrder, postOrder;
    HWND lostFocus = nullptr;
    {
        std::lock_guard guard(r.lock);
        // The procedures of the owned windows may have destroyed this window in the meantime.
        if (!r.windows.count(hwnd) || r.windows.at(hwnd).destroying) return TRUE;
        CollectSubtree(r, hwnd, preOrder, postOrder);
        // Focus on a descendant counts as well. It is cleared before WM_KILLFOCUS goes out, so
        // GetFocus already returns null inside that handler.
        if (t_focus && IsInSubtree(r, hwnd, t_focus)) {
            lostFocus = t_focus;
            t_focus = nullptr;
        }
        if (t_active && IsInSubtree(r, hwnd, t_active)) t_active = nullptr;
    }
    if (lostFocus) SendMessageW(lostFocus, WM_KILLFOCUS, 0, 0);
    // Every record is still in the table during this pass, so a WM_DESTROY handler can still query
    // its children.
    for (HWND window : preOrder) SendMessageW(window, WM_DESTROY, 0, 0);
    for (HWND window : postOrder) {
        SendMessageW(window, WM_NCDESTROY, 0, 0);
        // The guard lives for one pass of the loop, so the lock is free again before the next
        // message.
        std::lock_guard guard(r.lock);
        Unlink(r, window);
    }
    return TRUE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // A procedure that handles WM_CLOSE without passing it on here keeps its window open.
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

BOOL IsWindow(HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Looks in the table directly instead of through Find, so a stale handle leaves the last error
    // alone.
    return hwnd && r.windows.count(hwnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    if (!r.windows.count(parent) || !r.windows.count(hwnd) || parent == hwnd) return FALSE;
    return IsInSubtree(r, parent, hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = Find(r, hwnd);
    if (!w) return nullptr;
    // A child reports its parent and a popup its owner. Any other window reports null even when it
    // has an owner, which GetWindow with GW_OWNER still returns.
    if (w->style & WS_CHILD) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetWindow(HWND hwnd, UINT command) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = Find(r, hwnd);
    if (!w) return nullptr;
    // These two commands need no sibling list, so they are answered before it is searched.
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER) return w->owner;
    const std::vector<HWND>& siblings = Siblings(r, *w);
    const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (command) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            // Next means further down the z-order, previous means further up; past either end the
            // answer is null.
            return at + 1 == siblings.end() ? nullptr : *(at + 1);
        case GW_HWNDPREV:
            return at == siblings.begin() ? nullptr : *(at - 1);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = FindForRect(r, hwnd, rect);
    if (!w) return FALSE;
    *rect = w->rect;
    // Adds the origin of each ancestor to reach screen coordinates. A child spanning 10 to 40 in a
    // parent whose left edge is at 100 ends up spanning 110 to 140.
    for (HWND up = w->parent; up; up = r.windows.at(up).parent) {
        const RECT& origin = r.windows.at(up).rect;
        rect->left += origin.left;
        rect->right += origin.left;
        rect->top += origin.top;
        rect->bottom += origin.top;
    }
    return TRUE;
}

// The client area is the whole window moved to 0,0; no frame or caption is taken off.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = FindForRect(r, hwnd, rect);
    if (!w) return FALSE;
    *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    Window* w = Find(r, hwnd);
    if (!w) return FALSE;
    const bool toEdge = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM;
    // Checked before anything changes, so a bad insertAfter leaves position, size and style as
    // they were.
    if (!(flags & SWP_NOZORDER) && !toEdge && !Find(r, insertAfter)) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges move first because the shift is measured from the old left and top. With
        // left 10, right 110 and x 30, right becomes 130; setting left first would make the shift
        // zero.
        w->rect.right += x - w->rect.left;
        w->rect.bottom += y - w->rect.top;
        w->rect.left = x;
        w->rect.top = y;
    }
    // Comes after the move so the size is measured from the new corner.
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + Clamp(cx);
        w->rect.bottom = w->rect.top + Clamp(cy);
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    // Placing a window behind itself is skipped: once erased from the list, it could not be found
    // as its own anchor.
    if (!(flags & SWP_NOZORDER) && insertAfter != hwnd) {
        std::vector<HWND>& siblings = Siblings(r, *w);
        const auto after = std::find(siblings.begin(), siblings.end(), insertAfter);
        // An anchor that is not a sibling leaves the order alone, yet the call still succeeds.
        // Erasing invalidates the iterator, so the anchor is searched for again before the
        // insertion.
        if (toEdge || after != siblings.end()) {
            std::erase(siblings, hwnd);
            if (insertAfter == HWND_TOP)
                siblings.insert(siblings.begin(), hwnd);
            else if (insertAfter == HWND_BOTTOM)
                siblings.push_back(hwnd);
            else
                siblings.insert(std::find(siblings.begin(), siblings.end(), insertAfter) + 1, hwnd);
        }
    }
    return TRUE;
}

// Returns whether the window was visible before, not whether the call worked. Every command except
// SW_HIDE just shows the window.
BOOL ShowWindow(HWND hwnd, int command) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    Window* w = Find(r, hwnd);
    if (!w) return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE)
        w->style &= ~WS_VISIBLE;
    else
        w->style |= WS_VISIBLE;
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = Find(r, hwnd);
    // One hidden ancestor is enough to hide the window, whatever its own style says.
    for (; w; w = w->parent ? &r.windows.at(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    // An unknown handle skips the loop and gets its FALSE here.
    return r.windows.count(hwnd) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Registry& r = TheRegistry();
    bool wasDisabled;
    {
        std::lock_guard guard(r.lock);
        Window* w = Find(r, hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // Nothing changed, so no WM_ENABLE is sent: enabling an enabled window compares false with
    // false and returns. The result is the earlier disabled state, not success.
    if (wasDisabled == !enable) return wasDisabled;
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = Find(r, hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = Find(r, hwnd);
    if (!w) return 0;
    // Zero is also a valid value, so the last error is cleared to let callers tell it from a
    // failure.
    SetLastError(ERROR_SUCCESS);
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA:
            return w->user;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

// Returns the value that was replaced. As that may be zero, the last error separates success from
// failure, and it is reset only once the change is done.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    Window* w = Find(r, hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // Zero restores the default procedure, so proc is never null.
            w->proc = value ? reinterpret_cast<WNDPROC>(value) : DefWindowProcW;
            break;
        case GWLP_HWNDPARENT: {
            old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
            if (w->parent) break;  // a child keeps its parent
            const auto owner = reinterpret_cast<HWND>(value);
            if (owner && !Find(r, owner)) return 0;
            const HWND top = owner ? TopLevelOf(r, owner) : nullptr;
            // An owner chain that comes back to the window would make destruction endless.
            for (HWND up = top; up; up = r.windows.at(up).owner) {
                // If X owns Y, making Y the owner of X walks from Y to X and is refused here,
                // before the owner is stored.
                if (up == hwnd) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return 0;
                }
            }
            w->owner = top;
            break;
        }
        case GWLP_ID:
            old = w->id;
            w->id = value;
            break;
        case GWL_STYLE:
            // Whether a window is a child was settled when it was made.
            old = static_cast<LONG_PTR>(w->style);
            w->style = (static_cast<DWORD>(value) & ~WS_CHILD) | (w->style & WS_CHILD);
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_USERDATA:
            old = w->user;
            w->user = value;
            break;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return old;
}

int GetWindowTextW(HWND hwnd, wchar_t* text, int capacity) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = Find(r, hwnd);
    if (!w || !text || capacity <= 0) return 0;
    // One place is kept for the terminator: "hello" with a capacity of 4 gives "hel" and returns
    // 3.
    const size_t n = std::min(w->text.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(w->text.data(), n, text);
    text[n] = L'\0';
    return static_cast<int>(n);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const Window* w = Find(r, hwnd);
    if (!w) return 0;
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->thread;
}

// Moves the calling thread's focus and returns the previous holder. Null takes the focus away and
// leaves the active window as it is.
HWND SetFocus(HWND hwnd) {
    Registry& r = TheRegistry();
    const HWND old = t_focus;
    {
        std::lock_guard guard(r.lock);
        if (hwnd) {
            const Window* w = Find(r, hwnd);
            if (!w) return nullptr;
            if (w->thread != GetCurrentThreadId()) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            // Activation follows the focus to its top-level window, even when the focus itself
            // does not change and the call returns just below.
            t_active = TopLevelOf(r, hwnd);
        }
        if (old == hwnd) return old;
        t_focus = hwnd;
    }
    // Both messages go out after the switch and without the lock, so a handler that calls GetFocus
    // already sees the new window.
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return t_focus; }

HWND SetActiveWindow(HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const HWND old = t_active;
    if (hwnd) {
        const Window* w = Find(r, hwnd);
        if (!w) return nullptr;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Activating a child activates its top-level window. The focus does not move and no
        // message is sent.
        t_active = TopLevelOf(r, hwnd);
    } else {
        t_active = nullptr;
    }
    return old;
}

HWND GetActiveWindow() { return t_active; }

namespace Platform::Win32 {

// Holds the lock throughout, so the text shows one consistent state. A null root lists the
// ordinary top-level windows but not the message-only ones; an unknown root gives an empty string.
std::string DumpWindowTree(HWND root) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    std::string out;
    if (root) {
        if (Find(r, root)) DumpWindow(r, root, 0, out);
    } else {
        for (HWND top : r.topLevel) DumpWindow(r, top, 0, out);
    }
    return out;
}

}  // namespace Platform::Win32
