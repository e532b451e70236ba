// Assemblies: ELF shared objects named *.dll that register their simple name, their types and
// the names of the assemblies they reference through one extern "C" entry, WexoRegisterAssembly.
// A module binds to the host process's runtime model, so the process must export it. Loaded
// modules are never unloaded, so their types stay valid.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clr/app_domain.h"
#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"
#include "platform/win/types.h"

namespace Platform::Clr {

// The parts of a display name "Name, Version=..., Culture=..., PublicKeyToken=...".
class WEXO_EXPORT AssemblyName {
public:
    explicit AssemblyName(std::u16string_view displayName);
    // The text before the first ',', without surrounding blanks.
    const std::u16string& Name() const noexcept { return name_; }
    const std::u16string& FullName() const noexcept { return fullName_; }

private:
    std::u16string name_;
    std::u16string fullName_;
};

// What an assembly's entry fills in.
class WEXO_EXPORT AssemblyBuilder {
public:
    using TypeMaker = std::function<const Type&(Assembly& self)>;

    AssemblyBuilder& Name(std::u16string simpleName);
    AssemblyBuilder& References(std::u16string simpleName);
    // Made on first use, after the assembly's references are resolved; self.Reference reaches
    // them.
    AssemblyBuilder& AddType(std::u16string fullName, TypeMaker make);

private:
    friend class Assembly;
    std::u16string name_;
    std::vector<std::u16string> references_;
    std::vector<std::pair<std::u16string, TypeMaker>> types_;
};

// The entry every assembly exports: 0 on success, else an HRESULT that fails the load.
using AssemblyEntry = HRESULT (*)(AssemblyBuilder& builder);
inline constexpr const char* kAssemblyEntryName = "WexoRegisterAssembly";

// Asked before a file is loaded; false refuses it (FileLoad with COR_E_NOTSUPPORTED). Empty
// allows every file: nothing on this platform marks a file as coming from another zone.
using LoadPolicy = bool (*)(const std::u16string& absolutePath);
WEXO_EXPORT extern std::atomic<LoadPolicy> g_pAssemblyLoadPolicy;

class WEXO_EXPORT Assembly {
public:
    Assembly(const Assembly&) = delete;
    Assembly& operator=(const Assembly&) = delete;
    ~Assembly();

    // Into the current domain. A relative path counts from the current folder; only absolute
    // paths reach the loader. FileNotFound, FileLoad (refused, or the entry's code),
    // BadImageFormat (not a module, or no entry).
    static Assembly& LoadFrom(std::u16string_view path);
    // Loaded already, else "<executable's folder>/<simple name>.dll", else the domain's
    // resolve handlers; FileNotFound when none gives it.
    static Assembly& Load(std::u16string_view displayName);

    const std::u16string& GetName() const noexcept { return name_; }
    // "Name, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null".
    std::u16string FullName() const;
    // The absolute file it was loaded from.
    const std::u16string& Location() const noexcept { return location_; }
    const std::vector<std::u16string>& ReferencedAssemblies() const noexcept { return references_; }

    // Case-sensitive; null for a name the assembly does not hold. Resolving the references
    // may throw FileNotFound.
    const Type* GetType(std::u16string_view fullName);
    // Null for an unknown type; MissingMethod when no public constructor takes the arguments;
    // a constructor's exception comes wrapped in TargetInvocation.
    Ref<Object> CreateInstance(std::u16string_view fullName, const Arguments& args = {});
    // A referenced assembly, loaded with this one as the requester.
    Assembly& Reference(std::u16string_view simpleName);

private:
    friend class AppDomain;
    Assembly() = default;
    static Assembly& Load(std::u16string_view displayName, Assembly* requester);
    void ResolveReferences();

    std::u16string name_;
    std::u16string location_;
    std::string canonicalPath_;
    std::vector<std::u16string> references_;
    std::map<std::u16string, AssemblyBuilder::TypeMaker, std::less<>> makers_;
    std::map<std::u16string, const Type*, std::less<>> types_;
    std::map<std::u16string, Assembly*, std::less<>> resolved_;
    bool referencesResolved_ = false;
    // Nested loads on one thread come back here while a type is made.
    std::recursive_mutex lock_;
};

}  // namespace Platform::Clr
