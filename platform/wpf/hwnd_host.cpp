/*
 * Keeps a native window in step with the window source above the element, building it under the
 * new source's window.
 */
#include "platform/wpf/hwnd_host.h"

#include "platform/wpf/hwnd_source.h"

namespace Platform::Wpf {

const Clr::Type& HwndHost::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Interop.HwndHost")
                                       .Base(FrameworkElement::ClassType())
                                       .Build();
    return type;
}

bool HwndHost::TabIntoCore(TraversalRequest&) { return false; }

void HwndHost::OnSourceChanged(HwndSource* oldSource, HwndSource* newSource) {
    FrameworkElement::OnSourceChanged(oldSource, newSource);
    // The handle is cleared first, so Handle() already answers null inside DestroyWindowCore; a
    // move between sources destroys before it builds.
    if (HWND hosted = std::exchange(hwnd_, nullptr)) DestroyWindowCore(hosted);
    if (newSource) hwnd_ = BuildWindowCore(newSource->Handle());
}

}  // namespace Platform::Wpf
