/*
 * Runs queued work on the thread a dispatcher belongs to. BeginInvoke stores the work in work_ and
 * posts a message to the dispatcher's message-only window; when that thread dispatches it,
 * WindowProc calls RunOne, which takes one item from the front. A process-wide map finds
 * dispatchers by thread id and holds a reference to each.
 */
#include "platform/wpf/dispatcher.h"

#include <unordered_map>

#include "platform/clr/exception.h"
#include "platform/clr/type.h"
#include "platform/win/messages.h"

namespace Platform::Wpf {

namespace {

// Carries no data: the work itself waits in work_, and one message is posted per item.
constexpr UINT kRunWork = WM_USER + 0x7E01;

struct Dispatchers {
    std::mutex lock;
    std::unordered_map<DWORD, Clr::Ref<Dispatcher>> byThread;
};

// Never destroyed: a dispatcher outlives its thread's last message loop.
Dispatchers& TheDispatchers() {
    static Dispatchers* dispatchers = new Dispatchers;
    return *dispatchers;
}

}  // namespace

const Clr::Type& Dispatcher::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Threading.Dispatcher").Build();
    return type;
}

// Must run on the thread the dispatcher is for, since a window's messages go to the thread that
// created it.
Dispatcher::Dispatcher() : Object(ClassType()), thread_(GetCurrentThreadId()) {
    window_ = CreateWindowExW(0, L"", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // The pointer is stored before the procedure is switched, so WindowProc never runs with an
    // empty slot.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

Clr::Ref<Dispatcher> Dispatcher::CurrentDispatcher() {
    Dispatchers& dispatchers = TheDispatchers();
    const DWORD thread = GetCurrentThreadId();
    {
        std::lock_guard guard(dispatchers.lock);
        auto it = dispatchers.byThread.find(thread);
        if (it != dispatchers.byThread.end()) return it->second;
    }
    // Made outside the lock: making the window must not wait on other threads' lookups.
    Clr::Ref<Dispatcher> made(new Dispatcher);
    // Only the calling thread adds an entry under its own id, so none can have appeared since the
    // lookup.
    std::lock_guard guard(dispatchers.lock);
    dispatchers.byThread.emplace(thread, made);
    return made;
}

Clr::Ref<Dispatcher> Dispatcher::FromThread(DWORD thread) {
    Dispatchers& dispatchers = TheDispatchers();
    std::lock_guard guard(dispatchers.lock);
    auto it = dispatchers.byThread.find(thread);
    return it == dispatchers.byThread.end() ? nullptr : it->second;
}

bool Dispatcher::CheckAccess() const noexcept { return GetCurrentThreadId() == thread_; }

void Dispatcher::VerifyAccess() const {
    if (!CheckAccess())
        throw Clr::InvalidOperationException(
            u"The calling thread cannot access this object because a different thread owns it.");
}

void Dispatcher::BeginInvoke(std::function<void()> work) {
    {
        std::lock_guard guard(lock_);
        // Queued before the message is posted. The other way round, the message could find the
        // queue empty and leave the item without one.
        work_.push_back(std::move(work));
    }
    PostMessageW(window_, kRunWork, 0, 0);
}

void Dispatcher::RunOne() {
    // The item is moved out under the lock but run after its release, so work may itself call
    // BeginInvoke without deadlocking on lock_.
    std::function<void()> work;
    {
        std::lock_guard guard(lock_);
        if (work_.empty()) return;
        work = std::move(work_.front());
        work_.pop_front();
    }
    work();
}

LRESULT Dispatcher::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunWork) return DefWindowProcW(hwnd, message, wParam, lParam);
    // The dispatcher lives as long as the process, so the pointer in the slot stays good.
    reinterpret_cast<Dispatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))->RunOne();
    return 0;
}

}  // namespace Platform::Wpf
