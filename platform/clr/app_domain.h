// Application domains: the default one made at the first managed call, the current one per
// thread, each with the assemblies loaded into it and its assembly-resolve event. There is no
// isolation between domains; types are shared by the whole process.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win/types.h"

namespace Platform::Clr {

class Assembly;

struct ResolveEventArgs {
    // The display name asked for.
    std::u16string name;
    // The assembly whose reference is being resolved; null for a load by name from code.
    Assembly* requestingAssembly;
};

// Answers the assembly, or null to let the next handler try.
using ResolveEventHandler = std::function<Assembly*(const ResolveEventArgs& args)>;

class WEXO_EXPORT AppDomain {
public:
    AppDomain(const AppDomain&) = delete;
    AppDomain& operator=(const AppDomain&) = delete;
    // Defined where Assembly is complete, so this header stands on its own.
    ~AppDomain();

    static AppDomain& DefaultDomain();
    // The domain the calling thread runs in: the default one outside DoCallBack.
    static AppDomain& CurrentDomain();
    // A new domain, kept until the process ends.
    static AppDomain& CreateDomain(std::u16string friendlyName);

    const std::u16string& FriendlyName() const noexcept { return name_; }
    bool IsDefaultAppDomain() const noexcept { return this == &DefaultDomain(); }
    // Runs the callback on this thread with this domain as the current one.
    void DoCallBack(const std::function<void()>& callback);

    // Handlers run in the order they were added; the token removes one.
    std::uint64_t AddAssemblyResolve(ResolveEventHandler handler);
    void RemoveAssemblyResolve(std::uint64_t token);
    std::size_t AssemblyResolveCount() const;
    // The first handler's non-null answer, else null. Runs the handlers outside the lock.
    Assembly* RaiseAssemblyResolve(const ResolveEventArgs& args);

    std::vector<Assembly*> GetAssemblies() const;

private:
    friend class Assembly;
    explicit AppDomain(std::u16string name);

    // The loaded assembly of that canonical path or simple name, else null.
    Assembly* FindByPath(const std::string& canonicalPath) const;
    Assembly* FindByName(std::u16string_view simpleName) const;
    // Keeps an assembly, unless one of the same simple name came first; answers the kept one.
    Assembly* Adopt(std::unique_ptr<Assembly> assembly);

    std::u16string name_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Assembly>> assemblies_;
    std::vector<std::pair<std::uint64_t, ResolveEventHandler>> handlers_;
    std::uint64_t nextToken_ = 0;
};

// The process's runtime host, as hosting code asks it for the default domain.
class WEXO_EXPORT RuntimeHost {
public:
    // Null with the failing code when the host is not there; S_OK and the default domain else.
    static AppDomain* GetDefaultDomain(HRESULT& result);
    // Tests make the host fail with a code other than S_OK; S_OK restores it.
    static std::atomic<HRESULT> failure;
};

}  // namespace Platform::Clr
