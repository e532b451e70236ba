/*
 * Gives a hosted WPF tree its chance at key messages and lets the host know when Tab has run off
 * the last stop. PreTranslateMessage finds the source above the message's window, clears the
 * site's flag and has the source translate the key. During that call the source may ask
 * OnNoMoreTabStops, which sets the flag, and the flag then decides whether the Tab counts as
 * handled.
 */
#include "hosting/wpf/keyboard_input_site.h"

#include "hosting/wpf/wpf_interop.h"
#include "platform/win/window.h"
#include "platform/wpf/hwnd_source.h"

using Platform::Clr::Object;
using Platform::Clr::Value;

const Platform::Clr::Type& WKeyboardInputSite::ClassType() {
    static const Platform::Clr::Type& type =
        Platform::Clr::TypeBuilder(u"WKeyboardInputSite")
            .Property(
                u"LastTabStopReached", Platform::Clr::Types::Boolean(),
                [](Object* o) {
                    return Value(static_cast<WKeyboardInputSite*>(o)->LastTabStopReached());
                },
                [](Object* o, const Value& v) {
                    // Null is tested first and counts as false, so no bool is read from an empty
                    // value.
                    static_cast<WKeyboardInputSite*>(o)->SetLastTabStopReached(!v.IsNull() &&
                                                                               v.Get<bool>());
                })
            .Build();
    return type;
}

bool WKeyboardInputSite::OnNoMoreTabStops(Platform::Wpf::TraversalRequest& request) {
    if (request.Direction == Platform::Wpf::FocusNavigationDirection::Previous) return false;
    m_LastTabStopReached = true;
    return true;
}

int WWPFInterop::PreTranslateMessage(MSG* message) {
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_CHAR)) return 0;
    Platform::Clr::Ref<Platform::Wpf::HwndSource> source;
    // The message may be for a native child inside the tree, so the walk climbs until a window has
    // a source.
    for (HWND hwnd = message->hwnd; hwnd && !source; hwnd = GetParent(hwnd))
        source = Platform::Wpf::HwndSource::FromHwnd(hwnd);
    if (!source) return 0;
    // WM_CHAR must leave here: its wParam is a character, and a typed tab is 9, the same number as
    // VK_TAB.
    if (message->message == WM_CHAR)
        return source->TranslateChar(*message, Platform::Wpf::ModifierKeys::None) ? 1 : 0;

    const auto key = static_cast<std::uint32_t>(message->wParam);
    const Platform::Clr::Ref<Object> siteObject = source->KeyboardInputSite();
    auto* site = dynamic_cast<WKeyboardInputSite*>(siteObject.get());
    // A flag left over from an earlier Tab would make this one look as if it had run off the end.
    if (key == VK_TAB && site) site->SetLastTabStopReached(false);
    const bool handled = source->TranslateAccelerator(*message, Platform::Wpf::ModifierKeys::None);
    // The site answers true at the end, so handled cannot tell that case apart; 0 leaves the Tab
    // to the host.
    if (key == VK_TAB && site && site->LastTabStopReached()) return 0;
    return handled ? 1 : 0;
}
