/*
 * Ties a native window to WPF content: the constructor keeps the callback and its text, and
 * BuildWindowCore hands both on with the parent.
 */
#include "hosting/wpf/wpf_hwnd_host.h"

#include "platform/clr/managed_string.h"
#include "platform/win/messages.h"

const Platform::Clr::Type& WPFHwndHost::ClassType() {
    static const Platform::Clr::Type& type =
        Platform::Clr::TypeBuilder(u"WPFHwndHost").Base(HwndHost::ClassType()).Build();
    return type;
}

WPFHwndHost::WPFHwndHost(std::u16string data, const CreateDelegate* create)
    : HwndHost(ClassType()), m_CreateDelegate(create), m_Data(std::move(data)) {}

HWND WPFHwndHost::BuildWindowCore(HWND parent) {
    // A null pointer and an empty delegate both mean no window.
    if (!m_CreateDelegate || !*m_CreateDelegate) return nullptr;
    return (*m_CreateDelegate)(
        parent, WexoPlatform::WexoStringW(Platform::Clr::FromManaged(m_Data).c_str()));
}

bool WPFHwndHost::TabIntoCore(Platform::Wpf::TraversalRequest&) {
    SetFocus(Handle());
    // Asks the window that now has the focus, which may be a child.
    return SendMessageW(GetFocus(), WM_GETDLGCODE, 0, 0) != 0;
}
