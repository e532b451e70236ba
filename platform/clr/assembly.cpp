/*
 * Finds, loads and registers assemblies, and makes their types on demand. Load tries the current
 * domain, the executable's folder and the resolve handlers in that order; LoadFrom turns a path
 * into a canonical file, opens it, runs its entry on an AssemblyBuilder and gives the result to
 * the domain. Types and references stay unresolved until GetType or Reference needs them, and both
 * work under the assembly's recursive lock.
 */
#include "platform/clr/assembly.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

using namespace std::string_view_literals;

#include "platform/clr/exception.h"
#include "platform/clr/managed_string.h"
#include "platform/win/utf8.h"

namespace Platform::Clr {

// Null means that no policy is asked.
std::atomic<LoadPolicy> g_pAssemblyLoadPolicy{nullptr};

namespace {

std::string ToUtf8(std::u16string_view text) { return Win32::WideToUtf8(FromManaged(text)); }

std::u16string FromUtf8(std::string_view bytes) { return ToManaged(Win32::Utf8ToWide(bytes)); }

std::u16string Trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::u16string(text);
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    // readlink writes no terminator, so the string is built from the returned length.
    const std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::u16string CouldNotLoad(std::u16string_view what) {
    return u"Could not load file or assembly '" + std::u16string(what) +
           u"' or one of its dependencies.";
}

}  // namespace

// Without a comma, find gives npos and the whole text becomes the name. " Foo , Version=1" yields
// the name "Foo" and the full name "Foo , Version=1".
AssemblyName::AssemblyName(std::u16string_view displayName)
    : name_(Trimmed(displayName.substr(0, displayName.find(u',')))),
      fullName_(Trimmed(displayName)) {}

AssemblyBuilder& AssemblyBuilder::Name(std::u16string simpleName) {
    name_ = std::move(simpleName);
    return *this;
}

AssemblyBuilder& AssemblyBuilder::References(std::u16string simpleName) {
    references_.push_back(std::move(simpleName));
    return *this;
}

AssemblyBuilder& AssemblyBuilder::AddType(std::u16string fullName, TypeMaker make) {
    types_.emplace_back(std::move(fullName), std::move(make));
    return *this;
}

Assembly::~Assembly() = default;

Assembly& Assembly::LoadFrom(std::u16string_view path) {
    if (path.empty()) throw ArgumentException(u"The path is empty.");
    // The C file functions stop at a NUL and would open a shorter path than the one given.
    if (path.find(u'\0') != std::u16string_view::npos)
        throw ArgumentException(u"The path holds a NUL character.");
    // Only absolute paths reach dlopen, which would search the library path for a bare name.
    std::string file = ToUtf8(path);
    if (file.front() != '/') file = CurrentFolder() + "/" + file;
    if (!IsFile(file)) throw FileNotFoundException(CouldNotLoad(FromUtf8(file)));
    char canonical[PATH_MAX];
    // Resolves links and ".." so that the policy, the lookup by path and dlopen all see the same
    // spelling of a file.
    if (!realpath(file.c_str(), canonical))
        throw FileNotFoundException(CouldNotLoad(FromUtf8(file)));
    const std::u16string location = FromUtf8(canonical);
    // Asked before the lookup, so a refusal also applies to a file that is already loaded, and
    // before dlopen, which runs the module's initializers.
    if (LoadPolicy policy = g_pAssemblyLoadPolicy.load(std::memory_order_acquire);
        policy && !policy(location))
        throw FileLoadException(CouldNotLoad(location) + u" Operation is not supported.",
                                COR_E_NOTSUPPORTED);

    AppDomain& domain = AppDomain::CurrentDomain();
    if (Assembly* loaded = domain.FindByPath(canonical)) return *loaded;

    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the module's symbols from resolving those of modules loaded later.
    void* module = dlopen(canonical, RTLD_NOW | RTLD_LOCAL);
    if (!module) throw BadImageFormatException(CouldNotLoad(location) + u" " + FromUtf8(dlerror()));
    auto entry = reinterpret_cast<AssemblyEntry>(dlsym(module, kAssemblyEntryName));
    if (!entry)
        throw BadImageFormatException(CouldNotLoad(location) +
                                      u" The module has no assembly entry.");
    AssemblyBuilder builder;
    if (const HRESULT result = entry(builder); result != S_OK)
        throw FileLoadException(CouldNotLoad(location), result);
    if (builder.name_.empty())
        throw BadImageFormatException(CouldNotLoad(location) + u" The assembly has no name.");

    std::unique_ptr<Assembly> assembly(new Assembly);
    assembly->name_ = std::move(builder.name_);
    assembly->location_ = location;
    assembly->canonicalPath_ = canonical;
    assembly->references_ = std::move(builder.references_);
    // emplace keeps the first maker when a type name is registered twice.
    for (auto& [name, make] : builder.types_) assembly->makers_.emplace(name, std::move(make));
    // The domain may answer an assembly that already had this simple name, so the location of the
    // result can differ from the path asked for.
    return *domain.Adopt(std::move(assembly));
}

Assembly& Assembly::Load(std::u16string_view displayName) { return Load(displayName, nullptr); }

Assembly& Assembly::Load(std::u16string_view displayName, Assembly* requester) {
    const AssemblyName name(displayName);
    // A simple name never names a folder: "../x" must not reach outside the executable's folder.
    if (name.Name().empty() || name.Name().find_first_of(u"/\\\0"sv) != std::u16string::npos)
        throw FileLoadException(CouldNotLoad(name.FullName()) + u" The name is not valid.");
    AppDomain& domain = AppDomain::CurrentDomain();
    if (Assembly* loaded = domain.FindByName(name.Name())) return *loaded;
    const std::string beside = ExecutableFolder() + "/" + ToUtf8(name.Name()) + ".dll";
    if (IsFile(beside)) return LoadFrom(FromUtf8(beside));
    // Handlers receive the full display name, so they can still look at the version and the other
    // parts.
    if (Assembly* resolved = domain.RaiseAssemblyResolve({name.FullName(), requester}))
        return *resolved;
    throw FileNotFoundException(CouldNotLoad(name.FullName()));
}

std::u16string Assembly::FullName() const {
    return name_ + u", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

// Callers hold lock_. The flag is set only after every reference has loaded; if one throws, those
// already found stay in resolved_ and the next call tries just the rest.
void Assembly::ResolveReferences() {
    if (referencesResolved_) return;
    for (const std::u16string& reference : references_)
        if (!resolved_.count(reference)) resolved_.emplace(reference, &Load(reference, this));
    referencesResolved_ = true;
}

const Type* Assembly::GetType(std::u16string_view fullName) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (auto made = types_.find(fullName); made != types_.end()) return made->second;
    auto maker = makers_.find(fullName);
    // An unknown name returns before the references are resolved, so asking for it loads nothing.
    if (maker == makers_.end()) return nullptr;
    ResolveReferences();
    // The maker may call Reference on this assembly, which takes lock_ again on the same thread.
    // If it throws, nothing is stored and the next request runs it again.
    const Type& type = maker->second(*this);
    types_.emplace(std::u16string(fullName), &type);
    return &type;
}

Ref<Object> Assembly::CreateInstance(std::u16string_view fullName, const Arguments& args) {
    const Type* type = GetType(fullName);
    if (!type) return nullptr;
    // The qualifier is needed because the member of the same name hides the free function.
    return Clr::CreateInstance(*type, args);
}

Assembly& Assembly::Reference(std::u16string_view simpleName) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ResolveReferences();
    if (auto found = resolved_.find(simpleName); found != resolved_.end()) return *found->second;
    // A name the assembly did not list is loaded on demand and remembered, so later calls skip the
    // search.
    Assembly& loaded = Load(simpleName, this);
    resolved_.emplace(std::u16string(simpleName), &loaded);
    return loaded;
}

}  // namespace Platform::Clr
