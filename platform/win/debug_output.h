// Debugger output. There is no debugger channel here: text goes to a replaceable hook, which
// does nothing by default.
#pragma once

#include "platform/export.h"

WEXO_EXPORT void OutputDebugStringA(const char* text);

namespace Platform::Win32 {

using DebugOutputHook = void (*)(const char* text);
// Installs a hook (null: text is dropped) and answers the previous one.
WEXO_EXPORT DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

}  // namespace Platform::Win32
