// Process-wide singletons. Singleton<T, N> creates T on first use under its own lock;
// SingletonLibrary is the registry that keeps a singleton unique by its type name, resets its
// clients' cached pointers and destroys it in reverse order of creation at exit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/core/thread_lock.h"
#include "platform/export.h"

namespace WexoUtils {

class WEXO_EXPORT SingletonLibrary {
public:
    using ClientCallback = std::function<void()>;
    using Factory = std::function<void(SingletonLibrary&, bool create)>;
    // A singleton is identified by the address of its instance-deleting function.
    using Identity = void (*)();
    using Teardown = void (*)(void* data);

    SingletonLibrary(const SingletonLibrary&) = delete;
    SingletonLibrary& operator=(const SingletonLibrary&) = delete;
    ~SingletonLibrary();

    // The type's object, created on the first call; the factory runs outside the registry lock.
    // The client callback (owned by the caller) is added to the object's client list.
    static SingletonLibrary* GetOrCreate(const std::type_info& type, const Factory& factory,
                                         ClientCallback* client);
    // Runs the clients' callbacks and drops the object under the registry lock, then destroys
    // the instance outside it.
    static void Unregister(Identity identity);
    static void RemoveClient(const std::type_info& type, ClientCallback* client);
    // Drops the entries of destroyed singletons and clears the name index.
    static void Purge();

    // Builds the registry; clients call it before registering their own exit work so that the
    // registry outlives them.
    static void EnsureRegistry();
    static std::string TypeName(const std::type_info& type);

    // Registry inspection: entry count, and the indexed position of a type (-1 when none).
    static std::size_t EntryCount();
    static std::ptrdiff_t IndexOf(const std::type_info& type);

    // For factories, under GetLock().
    ThreadLock& GetLock() noexcept { return lock_; }
    void* GetData() const noexcept { return data_.load(std::memory_order_acquire); }
    void SetSingleton(Identity identity, Teardown teardown, void* data) noexcept;
    std::size_t ClientCount() const;

private:
    struct Registry;
    friend struct Registry;
    SingletonLibrary() = default;
    static Registry& GetRegistry();

    Teardown teardown_ = nullptr;
    std::atomic<void*> data_{nullptr};
    Identity identity_ = nullptr;
    ThreadLock lock_;
    std::vector<ClientCallback*> clients_;
};

template <class T, int N = 0>
class Singleton;

// One user's cached pointer to a library singleton; destroying the client (at exit, for the
// static one inside Singleton::GetInstance) resets it and leaves the client list.
template <class T, int N = 0>
class SingletonClient {
public:
    SingletonClient() : teardown_([this] { cached_.store(nullptr, std::memory_order_release); }) {
        SingletonLibrary::EnsureRegistry();
    }
    SingletonClient(const SingletonClient&) = delete;
    SingletonClient& operator=(const SingletonClient&) = delete;
    ~SingletonClient() {
        teardown_();
        SingletonLibrary::RemoveClient(typeid(Singleton<T, N>), &teardown_);
    }

    T* GetInstance();
    SingletonLibrary* Cached() const noexcept { return cached_.load(std::memory_order_acquire); }

private:
    std::atomic<SingletonLibrary*> cached_{nullptr};
    SingletonLibrary::ClientCallback teardown_;
};

template <class T, int N>
class Singleton {
public:
    struct SingletonData {
        std::atomic<T*> instance{nullptr};
        ThreadLock lock;
    };

    // The instance through the singleton library, unique in the process.
    static T* GetInstance() {
        static SingletonClient<T, N> client;
        return client.GetInstance();
    }

    // The instance kept by this template's own data. Its deletion at exit is registered once
    // the instance is built, so singletons that its constructor uses outlive it.
    static T* GetLocalInstance() {
        SingletonData& data = GetSingletonData();
        CreateSingletonData(data, &DeleteInstance);
        return data.instance.load(std::memory_order_acquire);
    }

    static SingletonData& GetSingletonData() {
        static SingletonData data;
        return data;
    }

    // Creates the instance once; only the first use takes the lock. With an exit function, it
    // is registered right after the instance is created.
    static void CreateSingletonData(SingletonData& data, void (*atExit)() = nullptr) {
        if (data.instance.load(std::memory_order_acquire)) return;
        WriteLock guard(data.lock);
        if (data.instance.load(std::memory_order_relaxed)) return;
        T* created = new T();
        delete data.instance.exchange(created, std::memory_order_acq_rel);
        if (atExit) std::atexit(atExit);
    }

    static void DeleteInstance() {
        delete GetSingletonData().instance.exchange(nullptr, std::memory_order_acq_rel);
    }

    // The factory handed to the singleton library.
    static void LibraryFactory(SingletonLibrary& library, bool create) {
        WriteLock guard(library.GetLock());
        if (!create || library.GetData()) return;
        auto* data = new SingletonData;
        library.SetSingleton(&DeleteLibraryInstance, &DeleteLibraryData, data);
        CreateSingletonData(*data, &DeleteLibraryInstance);
    }

    static void DeleteLibraryInstance() { SingletonLibrary::Unregister(&DeleteLibraryInstance); }

private:
    static void DeleteLibraryData(void* pointer) {
        auto* data = static_cast<SingletonData*>(pointer);
        delete data->instance.exchange(nullptr, std::memory_order_acq_rel);
        delete data;
    }
};

template <class T, int N>
T* SingletonClient<T, N>::GetInstance() {
    SingletonLibrary* library = cached_.load(std::memory_order_acquire);
    if (!library) {
        library = SingletonLibrary::GetOrCreate(typeid(Singleton<T, N>),
                                                &Singleton<T, N>::LibraryFactory, &teardown_);
        cached_.exchange(library, std::memory_order_acq_rel);
    }
    auto* data = static_cast<typename Singleton<T, N>::SingletonData*>(library->GetData());
    Singleton<T, N>::CreateSingletonData(*data, &Singleton<T, N>::DeleteLibraryInstance);
    return data->instance.load(std::memory_order_acquire);
}

}  // namespace WexoUtils
