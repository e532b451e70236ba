/*
 * Keeps the process's domains, tracks which one each thread runs in, and holds each domain's
 * assemblies and resolve handlers. Assembly loading asks the current domain for a loaded match,
 * raises the resolve event if needed and hands the new assembly to Adopt. Each domain's mutex
 * guards its assemblies, handlers and token counter; it is not recursive, so no handler is called
 * under it.
 */
#include "platform/clr/app_domain.h"

#include <algorithm>

#include "platform/clr/assembly.h"

namespace Platform::Clr {

namespace {

// Null stands for the default domain, so a new thread needs no setup.
thread_local AppDomain* t_currentDomain = nullptr;

}  // namespace

AppDomain::AppDomain(std::u16string name) : name_(std::move(name)) {}

AppDomain::~AppDomain() = default;

AppDomain& AppDomain::DefaultDomain() {
    // Never destroyed: exit work may still load or look up assemblies.
    static AppDomain* domain = new AppDomain(u"DefaultDomain");
    return *domain;
}

AppDomain& AppDomain::CurrentDomain() {
    return t_currentDomain ? *t_currentDomain : DefaultDomain();
}

AppDomain& AppDomain::CreateDomain(std::u16string friendlyName) {
    // Kept, never destroyed, like the default domain: no isolation means nothing unloads.
    static std::mutex* lock = new std::mutex;
    static std::vector<std::unique_ptr<AppDomain>>* domains =
        new std::vector<std::unique_ptr<AppDomain>>;
    std::lock_guard<std::mutex> guard(*lock);
    // Growing the vector moves the pointers and not the domains, so references given out earlier
    // stay valid.
    domains->emplace_back(new AppDomain(std::move(friendlyName)));
    return *domains->back();
}

void AppDomain::DoCallBack(const std::function<void()>& callback) {
    // The destructor also runs when the callback throws, and nested calls each put back the domain
    // they found.
    struct Restore {
        ~Restore() { t_currentDomain = previous; }
        AppDomain* previous;
    } restore{t_currentDomain};
    t_currentDomain = this;
    callback();
}

std::uint64_t AppDomain::AddAssemblyResolve(ResolveEventHandler handler) {
    std::lock_guard<std::mutex> guard(lock_);
    // Tokens start at 1 and are not reused within a domain, so 0 never names a handler.
    handlers_.emplace_back(++nextToken_, std::move(handler));
    return nextToken_;
}

void AppDomain::RemoveAssemblyResolve(std::uint64_t token) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
}

std::size_t AppDomain::AssemblyResolveCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return handlers_.size();
}

Assembly* AppDomain::RaiseAssemblyResolve(const ResolveEventArgs& args) {
    std::vector<std::pair<std::uint64_t, ResolveEventHandler>> handlers;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Works on a copy so that a handler may load assemblies or change the handler list without
        // deadlock. A handler removed after the copy is made can still be called by this round.
        handlers = handlers_;
    }
    for (const auto& [token, handler] : handlers)
        if (Assembly* found = handler(args)) return found;
    return nullptr;
}

std::vector<Assembly*> AppDomain::GetAssemblies() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Assembly*> all;
    for (const auto& assembly : assemblies_) all.push_back(assembly.get());
    return all;
}

Assembly* AppDomain::FindByPath(const std::string& canonicalPath) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& assembly : assemblies_)
        if (assembly->canonicalPath_ == canonicalPath) return assembly.get();
    return nullptr;
}

Assembly* AppDomain::FindByName(std::u16string_view simpleName) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& assembly : assemblies_)
        if (assembly->GetName() == simpleName) return assembly.get();
    return nullptr;
}

Assembly* AppDomain::Adopt(std::unique_ptr<Assembly> assembly) {
    std::lock_guard<std::mutex> guard(lock_);
    // Two threads can both miss the name in an earlier lookup and load it. Checking and adding
    // under one lock lets the first win; the later object is destroyed when the call returns.
    for (const auto& loaded : assemblies_)
        if (loaded->GetName() == assembly->GetName()) return loaded.get();
    assemblies_.push_back(std::move(assembly));
    return assemblies_.back().get();
}

std::atomic<HRESULT> RuntimeHost::failure{S_OK};

AppDomain* RuntimeHost::GetDefaultDomain(HRESULT& result) {
    // Reads the code once, so the value reported and the null answer agree.
    result = failure.load(std::memory_order_acquire);
    if (result != S_OK) return nullptr;
    return &AppDomain::DefaultDomain();
}

}  // namespace Platform::Clr
