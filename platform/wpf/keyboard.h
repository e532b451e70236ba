// Keyboard navigation between a window source and what hosts it: the direction of a tab
// request, the site a source reports to when tabbing runs past its last stop, and the sink
// side of a source.
#pragma once

#include <cstdint>

#include "platform/clr/object.h"
#include "platform/export.h"
#include "platform/win/messages.h"

namespace Platform::Wpf {

enum class ModifierKeys : uint32_t { None = 0, Alt = 1, Control = 2, Shift = 4, Windows = 8 };

enum class FocusNavigationDirection { Next = 0, Previous = 1, First = 2, Last = 3 };

struct TraversalRequest {
    explicit TraversalRequest(FocusNavigationDirection direction) : Direction(direction) {}
    FocusNavigationDirection Direction;
};

class IKeyboardInputSink;

// Implemented by objects (Clr::Object) that a source reports to.
class WEXO_EXPORT IKeyboardInputSite {
public:
    // Asked when tabbing runs past the first or last stop: true takes the focus away, false
    // lets the source wrap around.
    virtual bool OnNoMoreTabStops(TraversalRequest& request) = 0;
    virtual void Unregister() = 0;
    virtual IKeyboardInputSink* Sink() = 0;

protected:
    ~IKeyboardInputSite() = default;
};

class WEXO_EXPORT IKeyboardInputSink {
public:
    // Each answers whether the message was handled.
    virtual bool TranslateAccelerator(MSG& msg, ModifierKeys modifiers) = 0;
    virtual bool TranslateChar(MSG& msg, ModifierKeys modifiers) = 0;
    virtual bool TabInto(TraversalRequest& request) = 0;
    // An object implementing IKeyboardInputSite, or null.
    virtual Clr::Ref<Clr::Object> KeyboardInputSite() const = 0;
    // ArgumentException for an object that is no IKeyboardInputSite.
    virtual void SetKeyboardInputSite(Clr::Ref<Clr::Object> site) = 0;

protected:
    ~IKeyboardInputSink() = default;
};

}  // namespace Platform::Wpf
