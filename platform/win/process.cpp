/*
 * Finds loaded modules through the dynamic loader and names their files. FindLoadedModule turns a
 * file name into an address inside the module, and GetModuleFilePath turns such an address back
 * into a path; the search also uses the latter to learn the executable's own name.
 */
#include "platform/win/process.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

namespace Platform::Win32 {

namespace {

struct Search {
    const char* fileName;
    std::string program;  // the executable's file name: the loader lists it without a name
    HMODULE found;
};

}  // namespace

HMODULE FindLoadedModule(const char* fileName) {
    const std::string program = GetModuleFilePath(nullptr);
    Search search{fileName, program.substr(program.find_last_of('/') + 1), nullptr};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const char* name =
                info->dlpi_name && *info->dlpi_name ? info->dlpi_name : s->program.c_str();
            const char* slash = std::strrchr(name, '/');
            // Returning 0 lets dl_iterate_phdr go on to the next module; a nonzero result stops
            // it.
            if (std::strcmp(slash ? slash + 1 : name, s->fileName) != 0) return 0;
            // The first loaded segment: an address that lies inside the module.
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
                // An executable linked at a fixed address has dlpi_addr 0, so p_vaddr, say
                // 0x400000, is what keeps the handle from being null.
                s->found = reinterpret_cast<HMODULE>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                return 1;
            }
            return 0;
        },
        &search);
    return search.found;
}

std::string GetModuleFilePath(HMODULE module) {
    if (module) {
        Dl_info info{};
        if (dladdr(module, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
        char* real = realpath(info.dli_fname, nullptr);
        std::string path = real ? real : info.dli_fname;
        // realpath allocated this text; freeing null after a failure does nothing.
        std::free(real);
        return path;
    }
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts a long path without an error, so a full buffer may hold only part of it:
        // 256 bytes read means another try with 512.
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace Platform::Win32
