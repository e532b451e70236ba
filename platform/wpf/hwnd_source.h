// A window source shows a visual tree in a window of its own: message hooks, keyboard focus
// among its elements, tab navigation, key and character translation. It stays alive through its
// window's user slot until WM_NCDESTROY, whatever C++ references remain.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/wpf/keyboard.h"
#include "platform/wpf/ui_element.h"

namespace Platform::Wpf {

struct HwndSourceParameters {
    std::wstring WindowName;
    DWORD WindowStyle = WS_VISIBLE;
    DWORD ExtendedWindowStyle = 0;
    int PositionX = 0;
    int PositionY = 0;
    int Width = 0;
    int Height = 0;
    HWND ParentWindow = nullptr;
};

// Runs before the source's own handling; setting `handled` makes its result the answer.
using HwndSourceHook =
    std::function<LRESULT(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)>;

class WEXO_EXPORT HwndSource : public Clr::Object, public IKeyboardInputSink {
public:
    static const Clr::Type& ClassType();
    // Makes the window; ArgumentException when it cannot be made (a stale parent, say).
    explicit HwndSource(const HwndSourceParameters& parameters);
    // The source of a window; null for any other window and once the window is destroyed.
    static Clr::Ref<HwndSource> FromHwnd(HWND hwnd);

    HWND Handle() const noexcept { return hwnd_; }
    bool IsDisposed() const noexcept { return disposed_; }
    // Destroys the window.
    void Dispose();
    Clr::Ref<Visual> RootVisual() const { return root_; }
    // ArgumentException for a visual that has a parent.
    void SetRootVisual(Clr::Ref<Visual> root);
    // Hooks run in the order added.
    void AddHook(HwndSourceHook hook);
    UIElement* FocusedElement() const noexcept { return focused_.get(); }

    // KeyDown to the focused element (else the root); an unhandled Tab moves the focus to the
    // next enabled, focusable tab stop in document order, backwards while VK_SHIFT is down.
    bool TranslateAccelerator(MSG& msg, ModifierKeys modifiers) override;
    // TextInput to the focused element.
    bool TranslateChar(MSG& msg, ModifierKeys modifiers) override;
    // Focuses the first (First, Next) or last (Last, Previous) tab stop.
    bool TabInto(TraversalRequest& request) override;
    Clr::Ref<Clr::Object> KeyboardInputSite() const override { return site_; }
    void SetKeyboardInputSite(Clr::Ref<Clr::Object> site) override;

private:
    friend class UIElement;
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool FocusElement(UIElement* element);
    // Moves WPF focus: the old element's LostFocus bindings write their sources and it gets
    // LostFocus, then the new one gets GotFocus.
    void MoveFocus(UIElement* element);
    void ForgetElement(UIElement* element);
    std::vector<UIElement*> TabStops() const;
    bool Navigate(FocusNavigationDirection direction);

    HWND hwnd_ = nullptr;
    bool disposed_ = false;
    Clr::Ref<Visual> root_;
    std::vector<HwndSourceHook> hooks_;
    Clr::Ref<Clr::Object> site_;
    Clr::Ref<UIElement> focused_;
    // Where tabbing goes on from: the focused element, or the host that took the focus last.
    Clr::Ref<UIElement> anchor_;
};

}  // namespace Platform::Wpf
