// Modules and their data resources. A module is an ELF shared object named "*.dll", opened only
// from an absolute path; its data resources are the rows of one table it exports by name.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/win/types.h"

constexpr UINT RT_RCDATA = 10;

// One data resource of a module. A module exports an array of these as
// `WexoModuleResourceTable`, ended by a row whose type is 0.
struct WexoModuleResource {
    UINT type;
    UINT id;
    const void* data;
    DWORD size;
};
#define WEXO_MODULE_RESOURCE_TABLE "WexoModuleResourceTable"

// A located resource: the row of the module's table.
using HRSRC = const WexoModuleResource*;
using HGLOBAL = const void*;

// Opens the module at an absolute path (a relative or bare name is refused with
// ERROR_MOD_NOT_FOUND, so the library search path is never asked) and answers its handle, the
// module's load address; null on failure with the last error set. Every successful call needs
// its own FreeLibrary.
WEXO_EXPORT HMODULE LoadLibraryW(const wchar_t* path);
WEXO_EXPORT BOOL FreeLibrary(HMODULE module);
// The resource of the type and integer id, or null when the module has none (or no table).
WEXO_EXPORT HRSRC FindResourceW(HMODULE module, UINT id, UINT type);
// The bytes and size of a found resource; null and 0 for a null resource.
WEXO_EXPORT HGLOBAL LoadResource(HMODULE module, HRSRC resource);
WEXO_EXPORT const void* LockResource(HGLOBAL data);
WEXO_EXPORT DWORD SizeofResource(HMODULE module, HRSRC resource);
