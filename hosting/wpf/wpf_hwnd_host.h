// Hosts a native window that the host makes, inside WPF content: the host's creation callback
// builds it under the given parent; it belongs to whoever made it, so it is never destroyed here.
#pragma once

#include "foundation/core/delegate.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/wpf/hwnd_host.h"

class WEXO_EXPORT WPFHwndHost final : public Platform::Wpf::HwndHost {
public:
    using CreateDelegate =
        WexoUtils::Delegate<HWND(HWND parent, const WexoPlatform::WexoStringW& data)>;

    // "WPFHwndHost", an HwndHost.
    static const Platform::Clr::Type& ClassType();
    // The callback must outlive the host.
    WPFHwndHost(std::u16string data, const CreateDelegate* create);

protected:
    HWND BuildWindowCore(HWND parent) override;
    void DestroyWindowCore(HWND) override {}
    // Focuses the hosted window; true when the focused window asks for dialog keys.
    bool TabIntoCore(Platform::Wpf::TraversalRequest& request) override;

private:
    const CreateDelegate* m_CreateDelegate;
    std::u16string m_Data;
};
