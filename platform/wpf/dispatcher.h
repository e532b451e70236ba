// One dispatcher per thread: work queued with BeginInvoke runs on that thread from its message
// queue, so every message loop there, a modal one too, runs it in order with the messages.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "platform/clr/object.h"
#include "platform/export.h"
#include "platform/win/window.h"

namespace Platform::Wpf {

class WEXO_EXPORT Dispatcher : public Clr::Object {
public:
    static const Clr::Type& ClassType();
    // The calling thread's dispatcher, made on first use.
    static Clr::Ref<Dispatcher> CurrentDispatcher();
    // Null when the thread has none.
    static Clr::Ref<Dispatcher> FromThread(DWORD thread);

    DWORD Thread() const noexcept { return thread_; }
    bool CheckAccess() const noexcept;
    // InvalidOperationException on any other thread than the dispatcher's.
    void VerifyAccess() const;
    // From any thread; the work runs when the dispatcher's thread next dispatches messages.
    void BeginInvoke(std::function<void()> work);

private:
    Dispatcher();
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void RunOne();

    const DWORD thread_;
    HWND window_ = nullptr;
    std::mutex lock_;
    std::deque<std::function<void()>> work_;
};

}  // namespace Platform::Wpf
