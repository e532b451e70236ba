/*
 * Creates a native window, routes its messages to hooks and then to its own handling, and keeps
 * keyboard focus for the visual tree inside it. WindowProc finds the source through a map shared
 * by all sources and guarded by a lock, and holds a reference while OnMessage runs. Focus changes
 * pass through MoveFocus, which sets focused_ and anchor_ and raises the events; Navigate picks
 * the next stop from those two. Teardown has two steps: WM_DESTROY clears the focus and detaches
 * the tree, then WM_NCDESTROY removes the map entry and gives back the window's reference.
 */
#include "platform/wpf/hwnd_source.h"

#include <mutex>
#include <unordered_map>

#include "platform/clr/exception.h"
#include "platform/win/utf16.h"
#include "platform/wpf/binding.h"
#include "platform/wpf/hwnd_host.h"

namespace Platform::Wpf {

namespace {

// Sources by window, so FromHwnd never trusts another window's user slot.
struct Sources {
    std::mutex lock;
    std::unordered_map<HWND, HwndSource*> byWindow;
};

Sources& TheSources() {
    // Allocated and never deleted, so a window message that arrives during static destruction
    // still finds a live map and lock.
    static Sources* sources = new Sources;
    return *sources;
}

// Appends stops in document order, an element before its children. A host counts without being
// Focusable, because its native window takes the focus. Children are walked even when the element
// itself is not a stop.
void CollectTabStops(Visual& visual, std::vector<UIElement*>& out) {
    if (auto* element = dynamic_cast<UIElement*>(&visual)) {
        const bool host = dynamic_cast<HwndHost*>(element) != nullptr;
        if (element->IsEnabled() && element->IsTabStop() && (host || element->Focusable()))
            out.push_back(element);
    }
    for (size_t i = 0; i < visual.VisualChildrenCount(); ++i)
        CollectTabStops(*visual.GetVisualChild(i), out);
}

bool IsKeyboardSite(const Clr::Ref<Clr::Object>& object) {
    return dynamic_cast<IKeyboardInputSite*>(object.get()) != nullptr;
}

}  // namespace

const Clr::Type& HwndSource::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Interop.HwndSource").Build();
    return type;
}

HwndSource::HwndSource(const HwndSourceParameters& p) : Object(ClassType()) {
    hwnd_ = CreateWindowExW(p.ExtendedWindowStyle, L"", p.WindowName.c_str(), p.WindowStyle,
                            p.PositionX, p.PositionY, p.Width, p.Height, p.ParentWindow, nullptr,
                            nullptr, nullptr);
    if (!hwnd_) throw Clr::ArgumentException(u"The source's window could not be made.");
    {
        Sources& sources = TheSources();
        std::lock_guard guard(sources.lock);
        sources.byWindow[hwnd_] = this;
    }
    // The window's reference, given back at WM_NCDESTROY.
    AddRef();
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Installed after the map entry is made, because WindowProc looks the source up there and
    // hands unknown windows to the default procedure. Messages sent while CreateWindowExW runs
    // therefore reach neither OnMessage nor the hooks.
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

Clr::Ref<HwndSource> HwndSource::FromHwnd(HWND hwnd) {
    Sources& sources = TheSources();
    std::lock_guard guard(sources.lock);
    auto it = sources.byWindow.find(hwnd);
    // The reference is taken under the lock, so WM_NCDESTROY on another thread cannot erase the
    // entry and release the source between the find and the Ref.
    return it == sources.byWindow.end() ? nullptr : Clr::Ref<HwndSource>(it->second);
}

void HwndSource::Dispose() {
    // WM_DESTROY sets disposed_, so a second call does nothing, also when the window was destroyed
    // directly.
    if (!disposed_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

void HwndSource::SetRootVisual(Clr::Ref<Visual> root) {
    if (root && root->VisualParent())
        throw Clr::ArgumentException(u"The root visual cannot have a parent.");
    // root_ already names the new visual when the old one hears that its source is gone. After
    // disposal a new root is kept but gets no source.
    Clr::Ref<Visual> old = std::exchange(root_, root);
    if (old) old->SetSource(nullptr);
    if (root_ && !disposed_) root_->SetSource(this);
}

void HwndSource::AddHook(HwndSourceHook hook) { hooks_.push_back(std::move(hook)); }

void HwndSource::SetKeyboardInputSite(Clr::Ref<Clr::Object> site) {
    if (site && !IsKeyboardSite(site))
        throw Clr::ArgumentException(u"The site does not implement IKeyboardInputSite.");
    site_ = std::move(site);
}

LRESULT HwndSource::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Held until OnMessage returns, so the Release in WM_NCDESTROY cannot delete the source while
    // its own method is running.
    Clr::Ref<HwndSource> source = FromHwnd(hwnd);
    if (!source) return DefWindowProcW(hwnd, message, wParam, lParam);
    return source->OnMessage(message, wParam, lParam);
}

LRESULT HwndSource::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A copy, so a hook may call AddHook without invalidating the loop; the added hook first runs
    // for the next message.
    const std::vector<HwndSourceHook> hooks = hooks_;
    for (const HwndSourceHook& hook : hooks) {
        bool handled = false;
        const LRESULT result = hook(hwnd_, message, wParam, lParam, handled);
        if (handled) return result;
    }
    switch (message) {
        case WM_KILLFOCUS:
            MoveFocus(nullptr);
            break;
        case WM_DESTROY:
            // The hosted windows are still there to be destroyed by their hosts.
            disposed_ = true;
            // Comes before the root is detached, so LostFocus bindings and handlers run while the
            // tree still has its source.
            MoveFocus(nullptr);
            if (root_) root_->SetSource(nullptr);
            break;
        case WM_NCDESTROY: {
            {
                Sources& sources = TheSources();
                std::lock_guard guard(sources.lock);
                // From here FromHwnd answers null, and a later message for this window goes
                // straight to the default procedure.
                sources.byWindow.erase(hwnd_);
            }
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            const LRESULT result = DefWindowProcW(hwnd_, message, wParam, lParam);
            Release();  // the window's reference; the caller's Ref still holds one
            return result;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

bool HwndSource::FocusElement(UIElement* element) {
    if (element != focused_.get()) MoveFocus(element);
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    return true;
}

void HwndSource::MoveFocus(UIElement* element) {
    // focused_ changes before events are raised, so LostFocus handlers already see the new
    // element. The local reference keeps the old one alive meanwhile.
    Clr::Ref<UIElement> old = std::exchange(focused_, Clr::Ref<UIElement>(element));
    if (old == focused_) return;
    // Clearing the focus leaves anchor_ alone, so after WM_KILLFOCUS the next Tab goes on from the
    // element that had the focus.
    if (focused_) anchor_ = focused_;
    if (old) {
        // Sources are written before LostFocus is raised, so its handlers find them up to date.
        for (const Clr::Ref<BindingExpression>& binding : old->BindingExpressions())
            if (binding->EffectiveTrigger() == UpdateSourceTrigger::LostFocus)
                binding->UpdateSource();
        RoutedEventArgs args(UIElement::LostFocusEvent());
        old->RaiseEvent(args);
    }
    if (Clr::Ref<UIElement> now = focused_) {
        RoutedEventArgs args(UIElement::GotFocusEvent());
        now->RaiseEvent(args);
    }
}

void HwndSource::ForgetElement(UIElement* element) {
    // Drops the references without raising LostFocus or writing bindings, unlike MoveFocus.
    if (focused_.get() == element) focused_ = nullptr;
    if (anchor_.get() == element) anchor_ = nullptr;
}

std::vector<UIElement*> HwndSource::TabStops() const {
    std::vector<UIElement*> stops;
    if (root_) CollectTabStops(*root_, stops);
    return stops;
}

bool HwndSource::Navigate(FocusNavigationDirection direction) {
    const std::vector<UIElement*> stops = TabStops();
    const bool forward =
        direction == FocusNavigationDirection::Next || direction == FocusNavigationDirection::First;
    const auto count = static_cast<ptrdiff_t>(stops.size());
    // -1 means no starting stop: forward then begins at 0 and backward at count - 1. Signed
    // arithmetic lets a step back from 0 show up as -1.
    ptrdiff_t at = -1;
    const UIElement* from = focused_ ? focused_.get() : anchor_.get();
    if (direction == FocusNavigationDirection::First || direction == FocusNavigationDirection::Last)
        from = nullptr;
    for (ptrdiff_t i = 0; i < count; ++i)
        if (stops[i] == from) at = i;
    bool wrapped = false;
    // Each stop is tried at most once; a host that refuses the focus is passed over.
    for (ptrdiff_t tried = 0; tried <= count; ++tried) {
        // With three stops, Next from index 2 gives 3, which is out of range: the site is asked,
        // and if it declines the search wraps to 0. Previous from 0 gives -1 and wraps to 2.
        at = at < 0 ? (forward ? 0 : count - 1) : at + (forward ? 1 : -1);
        if (at < 0 || at >= count) {
            TraversalRequest request(direction);
            if (auto* site = dynamic_cast<IKeyboardInputSite*>(site_.get()))
                if (site->OnNoMoreTabStops(request)) return true;
            if (wrapped || count == 0) return false;
            wrapped = true;
            at = forward ? 0 : count - 1;
        }
        UIElement* stop = stops[at];
        if (auto* host = dynamic_cast<HwndHost*>(stop)) {
            MoveFocus(nullptr);
            // Set by hand because MoveFocus(nullptr) keeps the earlier anchor; without it the next
            // Tab would not go on from this host.
            anchor_ = Clr::Ref<UIElement>(stop);
            TraversalRequest request(direction);
            if (host->TabIntoCore(request)) return true;
            continue;
        }
        return FocusElement(stop);
    }
    return false;
}

bool HwndSource::TranslateAccelerator(MSG& msg, ModifierKeys) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    Clr::Ref<UIElement> target = focused_ ? focused_ : Clr::RefCast<UIElement>(root_);
    if (!target) return false;
    const int key = static_cast<int>(msg.wParam & 0xFFFFFFFF);
    KeyEventArgs args(UIElement::KeyDownEvent(), key);
    target->RaiseEvent(args);
    if (args.Handled) return true;
    // Alt+Tab arrives as WM_SYSKEYDOWN: it raises KeyDown like other keys but does not move the
    // focus.
    if (key != VK_TAB || msg.message != WM_KEYDOWN) return false;
    return Navigate(GetKeyState(VK_SHIFT) < 0 ? FocusNavigationDirection::Previous
                                              : FocusNavigationDirection::Next);
}

bool HwndSource::TranslateChar(MSG& msg, ModifierKeys) {
    if (msg.message != WM_CHAR || !focused_) return false;
    // Room for a surrogate pair, the longest UTF-16 form of one character.
    char16_t units[2];
    const int n = Win32::WideToUtf16(static_cast<wchar_t>(msg.wParam), units);
    TextCompositionEventArgs args(UIElement::TextInputEvent(), std::u16string(units, n));
    // Keeps the element alive if a handler moves the focus.
    Clr::Ref<UIElement> target = focused_;
    target->RaiseEvent(args);
    return args.Handled;
}

bool HwndSource::TabInto(TraversalRequest& request) {
    const bool forward = request.Direction == FocusNavigationDirection::First ||
                         request.Direction == FocusNavigationDirection::Next;
    // First and Last make Navigate ignore the focused element and the anchor, so entering from
    // outside starts at an end, not where tabbing last stopped.
    return Navigate(forward ? FocusNavigationDirection::First : FocusNavigationDirection::Last);
}

}  // namespace Platform::Wpf
