// Start-up and exit of the managed side of the process. The first managed call runs the
// registered initialisers once and registers the managed exit list with atexit; the model's own
// state is never destroyed, so exit work always finds it.
#pragma once

#include <functional>

#include "platform/export.h"

namespace Platform::Clr {

class WEXO_EXPORT Runtime {
public:
    // Runs at start-up, in registration order; at once when the runtime has already started.
    static void AddInitializer(std::function<void()> initializer);
    // Runs at process exit, the last added first; only once the runtime has started.
    static void AddExitAction(std::function<void()> action);
    // Thread-safe: every caller returns after the initialisers have run, which happens once.
    static void EnsureStarted();
    static bool IsStarted();
};

}  // namespace Platform::Clr
