/*
 * Runs window messages through one queue per thread: PostMessageW appends to the queue of the
 * window's thread, GetMessageW and PeekMessageW take from the caller's own, and DispatchMessageW
 * hands the message to the window procedure by a direct call. Quitting is a flag beside the queue,
 * seen once no posted message matches. Key state is per thread and changes as key messages are
 * removed, not as they are posted. When nothing is left, GetMessageW asks an idle hook for more
 * work instead of blocking.
 */
#include "platform/win/messages.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Queue {
    std::mutex lock;
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
};

// Queues by thread id; another thread may post into any of them.
struct Queues {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> byThread;

    // Creates the queue on first request, so a message can be posted to a thread before that
    // thread has looked for one.
    std::shared_ptr<Queue> Get(DWORD thread) {
        std::lock_guard guard(lock);
        auto& queue = byThread[thread];
        if (!queue) queue = std::make_shared<Queue>();
        return queue;
    }
};

Queues& TheQueues() {
    // Never deleted, so threads that end late in the program's shutdown still find the table in
    // their OwnQueue destructor.
    static Queues* queues = new Queues;
    return *queues;
}

// The calling thread's queue, dropped from the table when the thread ends.
struct OwnQueue {
    // Must stay declared before `queue`, whose initializer uses it.
    DWORD thread = GetCurrentThreadId();
    std::shared_ptr<Queue> queue = TheQueues().Get(thread);
    ~OwnQueue() {
        Queues& queues = TheQueues();
        std::lock_guard guard(queues.lock);
        // Only the table's reference goes. A poster that already fetched the shared pointer can
        // still finish with a valid queue.
        queues.byThread.erase(thread);
    }
};

Queue& MyQueue() {
    thread_local OwnQueue own;
    return *own.queue;
}

// Per key: 0x80 while down, 0x01 toggled by each press.
thread_local uint8_t t_keys[256];

bool DefaultIdle() { return false; }

std::atomic<Platform::Win32::IdleHook> g_idleHook{nullptr};

bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // A window filter also lets through messages for that window's children.
    if (hwnd && msg.hwnd != hwnd && !IsChild(hwnd, msg.hwnd)) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

void NoteKey(const MSG& msg) {
    uint8_t& key = t_keys[msg.wParam & 0xFF];
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        // Auto-repeat sends further key-downs without a release, so only the first flips the
        // toggle. From 0, a press gives 0x81, a repeat leaves 0x81, the release gives 0x01 and the
        // next press 0x80.
        if (!(key & 0x80)) key ^= 0x01;
        key |= 0x80;
    } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
        key &= static_cast<uint8_t>(~0x80);
    }
}

// The first matching posted message, else a pending WM_QUIT; false when there is neither.
bool Take(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    Queue& queue = MyQueue();
    std::unique_lock guard(queue.lock);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
        *msg = *it;
        if (remove) {
            queue.posted.erase(it);
            // The key table belongs to this thread and needs no lock, so posters are let in again
            // first.
            guard.unlock();
            NoteKey(*msg);
        }
        return true;
    }
    // Reached only when no posted message matches. The filters are not applied to WM_QUIT, so it
    // arrives whatever range was asked for.
    if (!queue.quit) return false;
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(queue.quitCode);
    // Removing WM_QUIT uses it up; a peek without removal will see it again.
    if (remove) queue.quit = false;
    return true;
}

void Post(Queue& queue, const MSG& msg, bool atFront) {
    std::lock_guard guard(queue.lock);
    if (atFront)
        queue.posted.push_front(msg);
    else
        queue.posted.push_back(msg);
}

wchar_t CharOfKey(int key) {
    if (key >= 'A' && key <= 'Z') return GetKeyState(VK_SHIFT) < 0 ? key : key - 'A' + 'a';
    if (key >= '0' && key <= '9') return key;
    switch (key) {
        case VK_SPACE:
            return L' ';
        case VK_RETURN:
            return L'\r';
        case VK_TAB:
            return L'\t';
        case VK_BACK:
            return L'\b';
        case VK_ESCAPE:
            return L'\x1B';
        default:
            return 0;
    }
}

}  // namespace

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    if (!thread) return 0;
    // The procedure runs directly on the caller's stack, so a window of another thread is refused
    // rather than called from the wrong one.
    if (thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD thread = GetCurrentThreadId();
    if (hwnd) {
        thread = GetWindowThreadProcessId(hwnd, nullptr);
        if (!thread) return FALSE;
    }
    MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
    // The caller's own queue goes through MyQueue, which also sets up the OwnQueue that drops the
    // table entry when the thread ends.
    Post(thread == GetCurrentThreadId() ? MyQueue() : *TheQueues().Get(thread), msg, false);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Queue& queue = MyQueue();
    std::lock_guard guard(queue.lock);
    queue.quit = true;
    queue.quitCode = exitCode;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    while (!Take(msg, hwnd, filterMin, filterMax, true)) {
        const Platform::Win32::IdleHook hook = g_idleHook.load();
        // True from the hook means it is worth looking again; false ends the loop with a WM_QUIT
        // whose exit code is 0. The default hook answers false, so an empty queue ends the loop at
        // once.
        if (!(hook ? hook : DefaultIdle)()) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            return FALSE;
        }
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Take(msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    // Shift is read from the key state, which is current because the removal of earlier key
    // messages updated it.
    const wchar_t c = CharOfKey(static_cast<int>(msg->wParam & 0xFF));
    if (!c) return FALSE;
    // The character comes next, ahead of anything posted after the key.
    Post(MyQueue(), MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(c), msg->lParam, 0, {0, 0}}, true);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

SHORT GetKeyState(int virtualKey) {
    const uint8_t key = t_keys[virtualKey & 0xFF];
    // 0xFF80 sets the sign bit of the 16-bit result, so a held key tests as negative; bit 0
    // carries the toggle.
    return static_cast<SHORT>(((key & 0x80) ? 0xFF80 : 0) | (key & 0x01));
}

namespace Platform::Win32 {

// Answers the previous hook so that a caller can put it back; null selects the default.
IdleHook SetIdleHook(IdleHook hook) { return g_idleHook.exchange(hook); }

void SetKeyState(int virtualKey, bool down) {
    // Goes through NoteKey, so the toggle follows the same rule as for real messages. Only the
    // calling thread's keys change.
    NoteKey(MSG{nullptr,
                down ? WM_KEYDOWN : WM_KEYUP,
                static_cast<WPARAM>(virtualKey & 0xFF),
                0,
                0,
                {0, 0}});
}

}  // namespace Platform::Win32
