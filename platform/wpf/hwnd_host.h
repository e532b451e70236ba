// An element that shows a native child window inside a window source: the window is built when
// the element comes under a source and destroyed when it leaves or the source goes.
#pragma once

#include "platform/export.h"
#include "platform/wpf/framework_element.h"
#include "platform/wpf/keyboard.h"

namespace Platform::Wpf {

class WEXO_EXPORT HwndHost : public FrameworkElement {
public:
    static const Clr::Type& ClassType();
    // The hosted window; null while there is none.
    HWND Handle() const noexcept { return hwnd_; }

protected:
    explicit HwndHost(const Clr::Type& type) : FrameworkElement(type) {}
    virtual HWND BuildWindowCore(HWND parent) = 0;
    virtual void DestroyWindowCore(HWND hwnd) = 0;
    // Called when tab navigation reaches the host: true when the hosted window took the focus.
    virtual bool TabIntoCore(TraversalRequest& request);
    void OnSourceChanged(HwndSource* oldSource, HwndSource* newSource) override;

private:
    friend class HwndSource;
    HWND hwnd_ = nullptr;
};

}  // namespace Platform::Wpf
