/*
 * Keeps one live object per type name, shared by the clients that ask for it, until its identity
 * is unregistered. GetOrCreate parks a new object in creating, runs the factory unlocked, then
 * moves the object to entries and index. Unregister empties an entry but keeps its slot; Purge
 * later removes empty slots. One registry lock guards these containers and the objects' client
 * lists.
 */
#include "foundation/core/singleton.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace WexoUtils {

// The index stores positions in entries, so no slot may be erased while the index is in use:
// Unregister leaves an empty slot, and Purge clears the index when it compacts the list.
struct SingletonLibrary::Registry {
    struct Entry {
        std::string name;
        std::unique_ptr<SingletonLibrary> object;  // null once the singleton was destroyed
    };

    ThreadLock lock;
    std::vector<Entry> entries;
    std::map<std::string, std::size_t> index;
    // Objects whose factory call has not finished; a thread asking for the same name meanwhile
    // joins the one here.
    std::map<std::string, std::unique_ptr<SingletonLibrary>> creating;

    // The live object of a name whose creation is done.
    SingletonLibrary* FindLive(const std::string& name) {
        if (auto it = index.find(name); it != index.end()) return entries[it->second].object.get();
        // After a purge the index is empty while live objects remain in the list; one of them
        // must be found, or its singleton would be built a second time.
        for (auto& entry : entries)
            if (entry.object && entry.name == name) return entry.object.get();
        return nullptr;
    }
};

SingletonLibrary::~SingletonLibrary() = default;

SingletonLibrary::Registry& SingletonLibrary::GetRegistry() {
    static Registry registry;
    // Registered after the registry is built, so it runs before the registry is destroyed and
    // after every singleton created later.
    static const bool purgeAtExit = (std::atexit(&SingletonLibrary::Purge), true);
    (void)purgeAtExit;
    return registry;
}

void SingletonLibrary::EnsureRegistry() { GetRegistry(); }

std::string SingletonLibrary::TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc'd buffer, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

SingletonLibrary* SingletonLibrary::GetOrCreate(const std::type_info& type, const Factory& factory,
                                                ClientCallback* client) {
    Registry& registry = GetRegistry();
    const std::string name = TypeName(type);
    SingletonLibrary* object = nullptr;
    {
        WriteLock guard(registry.lock);
        if ((object = registry.FindLive(name))) {
            object->clients_.push_back(client);
            return object;
        }
        if (auto it = registry.creating.find(name); it != registry.creating.end()) {
            object = it->second.get();
            object->clients_.push_back(client);
        } else {
            std::unique_ptr<SingletonLibrary> created(new SingletonLibrary);
            created->clients_.push_back(client);
            object = created.get();
            registry.creating.emplace(name, std::move(created));
        }
    }
    // Runs unlocked because a constructor may ask for other singletons and need the registry
    // itself. Two threads can arrive with the same object; Singleton's factory takes the object's
    // own lock and returns early once data is set.
    factory(*object, true);
    WriteLock guard(registry.lock);
    // The first thread back publishes the object; a later one finds the name gone from creating
    // and adds no second entry.
    if (auto it = registry.creating.find(name); it != registry.creating.end()) {
        registry.entries.push_back({name, std::move(it->second)});
        registry.creating.erase(it);
        registry.index[name] = registry.entries.size() - 1;
    }
    return object;
}

void SingletonLibrary::Unregister(Identity identity) {
    Registry& registry = GetRegistry();
    Teardown teardown = nullptr;
    void* data = nullptr;
    {
        WriteLock guard(registry.lock);
        auto it = std::find_if(registry.entries.begin(), registry.entries.end(),
                               [identity](const Registry::Entry& entry) {
                                   return entry.object && entry.object->identity_ == identity;
                               });
        // An exit handler can still come here after an explicit Unregister; it finds no live match
        // and does nothing.
        if (it == registry.entries.end()) return;
        registry.index.erase(it->name);
        for (ClientCallback* client : it->object->clients_) (*client)();
        teardown = it->object->teardown_;
        data = it->object->data_.load(std::memory_order_acquire);
        // Teardown and data are copied out first, since this destroys the object that holds them.
        it->object.reset();
    }
    // With the lock released, the instance's destructor can call into the registry.
    if (teardown) teardown(data);
}

void SingletonLibrary::RemoveClient(const std::type_info& type, ClientCallback* client) {
    Registry& registry = GetRegistry();
    const std::string name = TypeName(type);
    WriteLock guard(registry.lock);
    // A client leaving must never be called again, so it goes from whichever object it joined.
    for (auto& entry : registry.entries)
        if (entry.object && entry.name == name) std::erase(entry.object->clients_, client);
    if (auto it = registry.creating.find(name); it != registry.creating.end())
        std::erase(it->second->clients_, client);
}

void SingletonLibrary::Purge() {
    Registry& registry = GetRegistry();
    WriteLock guard(registry.lock);
    std::erase_if(registry.entries, [](const Registry::Entry& entry) { return !entry.object; });
    registry.index.clear();
}

std::size_t SingletonLibrary::EntryCount() {
    Registry& registry = GetRegistry();
    ReadLock guard(registry.lock);
    return registry.entries.size();
}

std::ptrdiff_t SingletonLibrary::IndexOf(const std::type_info& type) {
    Registry& registry = GetRegistry();
    const std::string name = TypeName(type);
    ReadLock guard(registry.lock);
    auto it = registry.index.find(name);
    // After a purge this is -1 even for a live singleton.
    return it == registry.index.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
}

void SingletonLibrary::SetSingleton(Identity identity, Teardown teardown, void* data) noexcept {
    identity_ = identity;
    teardown_ = teardown;
    // Stored last with release order, so a reader that gets this pointer from GetData also sees
    // the identity and teardown.
    data_.store(data, std::memory_order_release);
}

std::size_t SingletonLibrary::ClientCount() const {
    ReadLock guard(GetRegistry().lock);
    return clients_.size();
}

}  // namespace WexoUtils
