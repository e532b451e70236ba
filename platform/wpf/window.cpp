/*
 * Runs a window as a modal dialog on the calling thread: ShowDialog creates a native popup,
 * disables the owner and pumps messages itself until closing_ is set or GetMessageW returns zero.
 * SetDialogResult, Close and the WM_CLOSE hook tear nothing down; they leave a flag, and perhaps a
 * result, for the loop to find. Teardown follows the loop inside ShowDialog, which leaves the
 * object ready to be shown again.
 */
#include "platform/wpf/window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/clr/exception.h"

namespace Platform::Wpf {

namespace {

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR;
}

// Width and Height are NaN or finite and not negative; sizes beyond int stop at its limit.
int Pixels(double length) {
    // NaN is tested first because converting it to int is undefined. 100.7 gives 100, and 3e9
    // gives 2147483647.
    if (std::isnan(length)) return 0;
    return static_cast<int>(std::min(length, static_cast<double>(INT32_MAX)));
}

}  // namespace

const Clr::Type& Window::ClassType() {
    static const Clr::Type& type =
        Clr::TypeBuilder(u"System.Windows.Window").Base(ContentControl::ClassType()).Build();
    return type;
}

std::optional<bool> Window::ShowDialog() {
    VerifyAccess();
    if (modal_) throw Clr::InvalidOperationException(u"The window is already shown.");
    HwndSourceParameters parameters;
    parameters.WindowName = Title;
    parameters.WindowStyle = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    parameters.Width = Pixels(Width());
    parameters.Height = Pixels(Height());
    parameters.ParentWindow = IsWindow(owner_) ? owner_ : nullptr;
    // A handler run by the loop may drop the last outside reference, so this one keeps the window
    // alive until the return.
    Clr::Ref<Window> self(this);
    source_ = Clr::New<HwndSource>(parameters);
    const HWND hwnd = source_->Handle();
    // Closing the window from outside ends the dialog the same way Close does.
    source_->AddHook([this](HWND, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        if (message == WM_CLOSE) {
            // The message counts as dealt with here, since the native window has to last until the
            // teardown below.
            handled = true;
            Close();
        }
        return 0;
    });
    source_->SetRootVisual(self);
    // An answer from an earlier run must not be returned by this one. Close has no effect until
    // modal_ is set.
    result_.reset();
    closing_ = false;
    modal_ = true;
    const HWND owner = parameters.ParentWindow;
    if (owner) EnableWindow(owner, FALSE);
    SetActiveWindow(hwnd);

    MSG msg;
    while (!closing_ && GetMessageW(&msg, nullptr, 0, 0)) {
        if (IsKeyMessage(msg.message) && (msg.hwnd == hwnd || IsChild(hwnd, msg.hwnd))) {
            const bool handled = msg.message == WM_CHAR
                                     ? source_->TranslateChar(msg, ModifierKeys::None)
                                     : source_->TranslateAccelerator(msg, ModifierKeys::None);
            if (handled) continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    modal_ = false;
    // The owner comes back before the dialog goes, so activation returns to it.
    if (owner && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    // Moving the reference out empties source_ first, so Handle and Source already answer null
    // while the source is being disposed.
    Clr::Ref<HwndSource> source = std::move(source_);
    source->SetRootVisual(nullptr);
    source->Dispose();
    return closing_ ? result_ : std::nullopt;
}

void Window::SetDialogResult(std::optional<bool> result) {
    VerifyAccess();
    if (!modal_)
        throw Clr::InvalidOperationException(
            u"DialogResult can be set only after Window is created and shown as dialog.");
    result_ = result;
    // An empty result is stored but leaves the dialog open.
    if (result) Close();
}

void Window::Close() {
    VerifyAccess();
    if (modal_) closing_ = true;
}

HWND WindowInteropHelper::Handle() const noexcept {
    return window_.source_ ? window_.source_->Handle() : nullptr;
}

}  // namespace Platform::Wpf
