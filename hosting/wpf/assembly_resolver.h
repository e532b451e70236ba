// Looks for the assemblies that a loading assembly needs beside it, then beside the root
// assembly, while one load or creation runs. Disposing (or destroying) it removes its handler,
// on every road out of the load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clr/app_domain.h"
#include "platform/clr/assembly.h"
#include "platform/export.h"

class WEXO_EXPORT AssemblyResolver {
public:
    // Subscribes to the domain's resolve event only when a root path is given.
    AssemblyResolver(std::optional<std::u16string> rootAssemblyPath,
                     Platform::Clr::AppDomain& appDomain);
    AssemblyResolver(const AssemblyResolver&) = delete;
    AssemblyResolver& operator=(const AssemblyResolver&) = delete;
    ~AssemblyResolver() { Dispose(); }

    // Beside the requesting assembly, else beside the root one; null when neither has it.
    Platform::Clr::Assembly* Handler(const Platform::Clr::ResolveEventArgs& args);
    // "<folder of location>/<simple name>.dll" when that file exists; null else, or when it
    // does not load.
    static Platform::Clr::Assembly* TryLoad(const std::u16string& location,
                                            const std::u16string& assemblyName);
    void Dispose();

private:
    std::optional<std::u16string> rootAssemblyPath;
    Platform::Clr::AppDomain* appDomain;
    std::optional<std::uint64_t> handler;
};
