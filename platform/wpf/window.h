// Top-level windows shown modally: ShowDialog makes an owned window, disables the owner, runs a
// nested message loop until DialogResult is set or Close is called, and enables the owner
// again. When the loop runs dry (the idle rule) the dialog ends without a result.
#pragma once

#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/wpf/control.h"
#include "platform/wpf/hwnd_source.h"

namespace Platform::Wpf {

class WEXO_EXPORT Window : public ContentControl {
public:
    static const Clr::Type& ClassType();
    Window() : Window(ClassType()) {}

    // InvalidOperationException while the window is already shown.
    std::optional<bool> ShowDialog();
    std::optional<bool> DialogResult() const noexcept { return result_; }
    // Setting a value closes the dialog. InvalidOperationException unless shown modally.
    void SetDialogResult(std::optional<bool> result);
    // Ends the dialog; nothing when the window is not shown.
    void Close();
    bool IsShownModally() const noexcept { return modal_; }
    // The source of the window while it is shown, else null.
    HwndSource* Source() const noexcept { return source_.get(); }

    std::wstring Title;

protected:
    explicit Window(const Clr::Type& type) : ContentControl(type) {}

private:
    friend class WindowInteropHelper;
    HWND owner_ = nullptr;
    bool modal_ = false;
    bool closing_ = false;
    std::optional<bool> result_;
    Clr::Ref<HwndSource> source_;
};

// The native side of a window: its owner window and its handle.
class WEXO_EXPORT WindowInteropHelper {
public:
    explicit WindowInteropHelper(Window& window) : window_(window) {}
    HWND Owner() const noexcept { return window_.owner_; }
    void SetOwner(HWND owner) { window_.owner_ = owner; }
    // Null while the window is not shown.
    HWND Handle() const noexcept;

private:
    Window& window_;
};

}  // namespace Platform::Wpf
