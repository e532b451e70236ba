// The running process: its id and its modules, the executable and the shared objects loaded
// into it. A module handle is an address inside the module.
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/win/types.h"

WEXO_EXPORT DWORD GetCurrentProcessId();

namespace Platform::Win32 {

// The loaded module whose file name, without its folder, is exactly `fileName`; nullptr when
// there is none.
WEXO_EXPORT HMODULE FindLoadedModule(const char* fileName);
// The path of the module's file with links resolved, or of the executable for nullptr, as the
// file system spells it; empty when unknown.
WEXO_EXPORT std::string GetModuleFilePath(HMODULE module);

}  // namespace Platform::Win32
