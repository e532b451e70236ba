// The binding engine: binds an element's dependency properties and delegate fields to the binds
// of a host collection, and keeps one binding context per hosted child window until the host
// says the window is done. Used on the user-interface thread only; its map has no lock.
#pragma once

#include <map>

#include "hosting/binding/dictionary.h"
#include "hosting/binding/interop_binding.h"
#include "platform/export.h"
#include "platform/win/window.h"
#include "platform/wpf/dependency_object.h"

// The live bindings of one element by bind name; destroying it destroys them.
using WBindingContext = WexoUtl::WDictionary<WInteropBinding, WexoPlatform::WexoStringW>;

class WWPFBindingEngine {
public:
    static WWPFBindingEngine& Instance();

    WWPFBindingEngine() = default;
    WWPFBindingEngine(const WWPFBindingEngine&) = delete;
    WWPFBindingEngine& operator=(const WWPFBindingEngine&) = delete;
    // Destroys every registered context.
    ~WWPFBindingEngine();

    // A binding for every bind the element has a property or delegate field for; the caller
    // owns the context until it registers it. Modal: data bindings write back only when asked.
    WBindingContext* Bind(Platform::Wpf::DependencyObject& element, WBindCollection& binds,
                          bool modal);
    // The dependency property name + "Property"; null when the element has none.
    WInteropBinding* BindProperty(Platform::Wpf::DependencyObject& element,
                                  const WexoPlatform::WexoStringW& name,
                                  Framework::IBaseDataBind* bind, bool modal);
    // A handler invoking the bind, combined after the delegate field's own; null when the element
    // has no such field or its delegate type takes no parameterless handler (logged).
    WInteropBinding* BindEvent(Platform::Wpf::DependencyObject& element,
                               const WexoPlatform::WexoStringW& name, Framework::IEventBind* bind);

    // Takes the context over. A handle registered already keeps its first context; the second
    // is destroyed.
    void RegisterHwnd(HWND hwnd, WBindingContext* context);
    // Destroys the handle's context; nothing for an unknown handle.
    void UnregisterHwnd(HWND hwnd);
    bool IsRegistered(HWND hwnd) const { return contexts_.count(hwnd) != 0; }

private:
    std::map<HWND, WBindingContext*> contexts_;
};
