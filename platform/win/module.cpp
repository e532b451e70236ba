#include "platform/win/module.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

#include "platform/win/last_error.h"
#include "platform/win/utf8.h"

namespace {

// The dlopen handle of a module we opened, from its load address: dladdr names the file and a
// no-load open of that file answers the handle again (taking one more reference, which the
// caller drops with dlclose).
void* ReopenHandle(HMODULE module) {
    Dl_info info{};
    if (!module || dladdr(module, &info) == 0 || !info.dli_fname) return nullptr;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

HMODULE LoadLibraryW(const wchar_t* path) {
    if (!path || path[0] != L'/') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = dlopen(Platform::Win32::WideToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    link_map* map = nullptr;
    // The load address names the module only when dladdr maps it back, as later calls need.
    Dl_info info{};
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || map->l_addr == 0 ||
        dladdr(reinterpret_cast<void*>(map->l_addr), &info) == 0) {
        dlclose(handle);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(map->l_addr);
}

BOOL FreeLibrary(HMODULE module) {
    void* handle = ReopenHandle(module);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    dlclose(handle);  // the reference ReopenHandle took
    dlclose(handle);  // the one LoadLibraryW took
    return TRUE;
}

HRSRC FindResourceW(HMODULE module, UINT id, UINT type) {
    void* handle = ReopenHandle(module);
    if (!handle) return nullptr;
    const auto* row =
        static_cast<const WexoModuleResource*>(dlsym(handle, WEXO_MODULE_RESOURCE_TABLE));
    dlclose(handle);
    for (; row && row->type != 0; ++row)
        if (row->type == type && row->id == id) return row;
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource ? resource->data : nullptr; }

const void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? resource->size : 0; }
