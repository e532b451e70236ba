/*
 * Answers the domain's resolve event by probing folders for a matching dll. The constructor
 * subscribes, the event calls Handler, and Handler has TryLoad probe one folder at a time until an
 * assembly loads. The registered lambda holds this, so the object must stay alive until Dispose
 * ends the subscription.
 */
#include "hosting/wpf/assembly_resolver.h"

#include "platform/clr/exception.h"
#include "platform/clr/managed_string.h"
#include "platform/win/file_system.h"
#include "platform/win/utf8.h"

using Platform::Clr::Assembly;

AssemblyResolver::AssemblyResolver(std::optional<std::u16string> rootAssemblyPath,
                                   Platform::Clr::AppDomain& appDomain)
    : rootAssemblyPath(std::move(rootAssemblyPath)), appDomain(&appDomain) {
    if (this->rootAssemblyPath)
        handler = appDomain.AddAssemblyResolve(
            [this](const Platform::Clr::ResolveEventArgs& args) { return Handler(args); });
}

Assembly* AssemblyResolver::Handler(const Platform::Clr::ResolveEventArgs& args) {
    if (args.requestingAssembly)
        if (Assembly* beside = TryLoad(args.requestingAssembly->Location(), args.name))
            return beside;
    // Needs a root path; the event gets here only when the constructor was given one.
    return TryLoad(*rootAssemblyPath, args.name);
}

Assembly* AssemblyResolver::TryLoad(const std::u16string& location,
                                    const std::u16string& assemblyName) {
    const size_t slash = location.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? u"." : location.substr(0, slash);
    const std::u16string candidate =
        folder + u"/" + Platform::Clr::AssemblyName(assemblyName).Name() + u".dll";
    Platform::Win32::EntryStatus info;
    const std::string file = Platform::Win32::WideToUtf8(Platform::Clr::FromManaged(candidate));
    if (!Platform::Win32::StatusOf(file.c_str(), true, info) ||
        info.kind != Platform::Win32::EntryKind::File)
        return nullptr;
    // A file that fails to load counts as absent, so Handler can still try the root folder.
    try {
        return &Assembly::LoadFrom(candidate);
    } catch (const Platform::Clr::Exception&) {
        return nullptr;
    }
}

void AssemblyResolver::Dispose() {
    // The exchange empties handler, so the destructor's call after an explicit Dispose does
    // nothing.
    if (handler) appDomain->RemoveAssemblyResolve(*std::exchange(handler, std::nullopt));
}
