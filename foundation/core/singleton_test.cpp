#include "foundation/core/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace {

using WexoUtils::Singleton;
using WexoUtils::SingletonClient;
using WexoUtils::SingletonLibrary;

// Each test uses its own type, so the process-wide registry state of one does not leak into
// another.
template <int Tag>
struct Service {
    Service() { ++created; }
    ~Service() { ++destroyed; }
    static inline std::atomic<int> created{0};
    static inline std::atomic<int> destroyed{0};
};

template <class T>
std::vector<T*> AskOnManyThreads(T* (*get)()) {
    constexpr int kThreads = 16;
    std::barrier start(kThreads);
    std::vector<T*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = get();
        });
    }
    for (auto& thread : threads) thread.join();
    return seen;
}

TEST(SingletonTest, ManyThreadsGetOneInstance) {
    using Library = Service<1>;
    using Local = Service<2>;
    // Repeated runs in one process find the instances of the first run.
    for (auto* p : AskOnManyThreads<Library>(&Singleton<Library>::GetInstance))
        EXPECT_EQ(p, Singleton<Library>::GetInstance());
    EXPECT_EQ(Library::created, 1);

    for (auto* p : AskOnManyThreads<Local>(&Singleton<Local>::GetLocalInstance))
        EXPECT_EQ(p, Singleton<Local>::GetLocalInstance());
    EXPECT_EQ(Local::created, 1);
}

// A singleton whose constructor uses another one is destroyed before it at exit.
struct Inner {
    ~Inner() { alive = false; }
    static inline bool alive = true;
};
struct Outer {
    Outer() { Singleton<Inner>::GetLocalInstance(); }
    ~Outer() {
        if (!Inner::alive) std::abort();
    }
};

TEST(SingletonTest, DependenciesOutliveTheirUsers) {
    EXPECT_NE(Singleton<Outer>::GetLocalInstance(), nullptr);
    EXPECT_TRUE(Inner::alive);
}

TEST(SingletonTest, IndexSelectsDistinctSingletons) {
    using S = Service<3>;
    EXPECT_NE((Singleton<S, 0>::GetInstance()), (Singleton<S, 1>::GetInstance()));
    EXPECT_EQ(S::created, 2);
}

TEST(SingletonTest, TwoClientsShareAndUnregisterResetsBoth) {
    using S = Service<4>;
    using Type = Singleton<S>;
    const int created = S::created, destroyed = S::destroyed;
    SingletonClient<S> first;
    SingletonClient<S> second;
    S* instance = first.GetInstance();
    EXPECT_EQ(second.GetInstance(), instance);
    EXPECT_EQ(S::created, created + 1);
    ASSERT_NE(first.Cached(), nullptr);
    EXPECT_EQ(first.Cached(), second.Cached());
    EXPECT_EQ(first.Cached()->ClientCount(), 2u);
    const auto position = SingletonLibrary::IndexOf(typeid(Type));
    ASSERT_GE(position, 0);

    SingletonLibrary::Unregister(&Type::DeleteLibraryInstance);
    EXPECT_EQ(first.Cached(), nullptr);
    EXPECT_EQ(second.Cached(), nullptr);
    EXPECT_EQ(S::destroyed, destroyed + 1);
    EXPECT_EQ(SingletonLibrary::IndexOf(typeid(Type)), -1);

    // Asking again makes a new registry object and instance at a new position.
    first.GetInstance();
    EXPECT_EQ(S::created, created + 2);
    EXPECT_GT(SingletonLibrary::IndexOf(typeid(Type)), position);
    EXPECT_EQ(first.Cached()->ClientCount(), 1u);

    SingletonLibrary::Unregister(&Type::DeleteLibraryInstance);
    SingletonLibrary::Unregister(&Type::DeleteLibraryInstance);  // none left: nothing happens
    EXPECT_EQ(S::destroyed, destroyed + 2);
}

TEST(SingletonTest, RemoveClientLeavesOthersAndIgnoresUnknowns) {
    using S = Service<5>;
    SingletonClient<S> kept;
    {
        SingletonClient<S> leaving;
        leaving.GetInstance();
        kept.GetInstance();
        EXPECT_EQ(kept.Cached()->ClientCount(), 2u);
    }
    EXPECT_EQ(kept.Cached()->ClientCount(), 1u);

    SingletonLibrary::ClientCallback stranger;
    SingletonLibrary::RemoveClient(typeid(Singleton<S>), &stranger);
    SingletonLibrary::RemoveClient(typeid(Service<99>), &stranger);
    EXPECT_EQ(kept.Cached()->ClientCount(), 1u);
}

// Purge is an exit step: it drops destroyed entries and forgets the index, live objects stay.
TEST(SingletonTest, PurgeDropsDestroyedEntriesAndClearsTheIndex) {
    using Dead = Service<6>;
    using Alive = Service<7>;
    SingletonClient<Dead> dead;
    SingletonClient<Alive> alive;
    dead.GetInstance();
    alive.GetInstance();
    SingletonLibrary::Purge();  // nothing destroyed yet: entries stay
    const auto before = SingletonLibrary::EntryCount();
    EXPECT_EQ(SingletonLibrary::IndexOf(typeid(Singleton<Alive>)), -1);

    SingletonLibrary::Unregister(&Singleton<Dead>::DeleteLibraryInstance);
    EXPECT_EQ(SingletonLibrary::EntryCount(), before);
    SingletonLibrary::Purge();
    EXPECT_EQ(SingletonLibrary::EntryCount(), before - 1);
    EXPECT_NE(alive.Cached(), nullptr);
    EXPECT_EQ(Alive::destroyed, 0);
}

// After a purge the live singleton is the one handed out again, and a client that leaves goes
// from the object it joined: unregistering never reaches it, and nothing is built twice.
TEST(SingletonTest, PurgeKeepsTheLiveInstanceAndLeavingClientsAreNeverCalled) {
    using S = Service<8>;
    using Type = Singleton<S>;
    const int created = S::created, destroyed = S::destroyed;
    SingletonClient<S> first;
    S* instance = first.GetInstance();
    SingletonLibrary::Purge();
    {
        SingletonClient<S> leaving;
        EXPECT_EQ(leaving.GetInstance(), instance);
        EXPECT_EQ(first.Cached()->ClientCount(), 2u);
        SingletonLibrary::Purge();
    }
    EXPECT_EQ(first.Cached()->ClientCount(), 1u);
    EXPECT_EQ(S::created, created + 1);

    SingletonLibrary::Unregister(&Type::DeleteLibraryInstance);
    SingletonLibrary::Unregister(&Type::DeleteLibraryInstance);
    EXPECT_EQ(first.Cached(), nullptr);
    EXPECT_EQ(S::destroyed, destroyed + 1);
}

}  // namespace
