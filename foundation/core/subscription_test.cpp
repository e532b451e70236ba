/*
 * Checks when an unsubscription runs, in what order, and when it is dropped unrun. The
 * single-threaded tests bind callbacks to a Log that appends an id per run, so one string shows
 * both count and order. The last test has threads subscribe, broadcast and cancel on a shared
 * Registry, then lets one subscription outlive it.
 */
#include "foundation/core/subscription.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using WexoUtils::BindOnce;
using WexoUtils::Subscription;
using WexoUtils::Unretained;

// Records the order in which unsubscriptions run.
struct Log {
    void Unsubscribe(int id) { order += std::to_string(id); }
    void Fail() {
        order += "!";
        throw std::runtime_error("unsubscribe failed");
    }
    std::string order;
};

// The callback holds a bare pointer to the log, so each test declares its Log first and thereby
// destroys it after the subscriptions.
Subscription Make(Log& log, int id) { return BindOnce(&Log::Unsubscribe, Unretained(&log), id); }

TEST(SubscriptionTest, CancelRunsOnceAndDestructionCancels) {
    Log log;
    // An empty subscription can be cancelled without effect.
    Subscription().Cancel();
    {
        Subscription s = Make(log, 1);
        s.Cancel();
        s.Cancel();
        EXPECT_FALSE(s);
    }
    EXPECT_EQ(log.order, "1");
    { Subscription s = Make(log, 2); }
    EXPECT_EQ(log.order, "12");
    {
        Subscription s = Make(log, 3);
        // Reset drops the state unrun, so the destructor finds nothing to cancel and the log stays
        // at "12".
        s.Reset();
    }
    EXPECT_EQ(log.order, "12");
}

TEST(SubscriptionTest, CompositeOfNoneOrOne) {
    Log log;
    Subscription none(std::vector<Subscription>{});
    EXPECT_FALSE(none);

    std::vector<Subscription> one;
    one.push_back(Make(log, 1));
    // Equal state pointers show that a single part is handed over as it is, not wrapped in a
    // composite.
    auto* state = one.front().State();
    Subscription single(std::move(one));
    EXPECT_EQ(single.State(), state);
    single.Cancel();
    EXPECT_EQ(log.order, "1");
}

TEST(SubscriptionTest, CompositeCancelsPartsInOrder) {
    Log log;
    std::vector<Subscription> parts;
    for (int id : {1, 2, 3}) parts.push_back(Make(log, id));
    parts.emplace_back();  // an empty part is skipped
    {
        Subscription all(std::move(parts));
        all.Cancel();
        EXPECT_EQ(log.order, "123");
    }
    EXPECT_EQ(log.order, "123");
}

TEST(SubscriptionTest, ThrowingPartStopsTheWalkAndTheRestIsReleasedUnrun) {
    Log log;
    auto token = std::make_shared<int>(0);
    std::vector<Subscription> parts;
    parts.push_back(Make(log, 1));
    parts.push_back(BindOnce(&Log::Fail, Unretained(&log)));
    parts.push_back(Make(log, 3));
    {
        Subscription all(std::move(parts));
        EXPECT_THROW(all.Cancel(), std::runtime_error);
        // The throwing run still used up the callback, so the destructor does not start the walk
        // again.
        EXPECT_FALSE(all);
    }
    EXPECT_EQ(log.order, "1!");
}

TEST(SubscriptionTest, CompositeDroppedWithoutRunUnsubscribesNothing) {
    Log log;
    std::vector<Subscription> parts;
    parts.push_back(Make(log, 1));
    parts.push_back(Make(log, 2));
    Subscription all(std::move(parts));
    all.Reset();
    EXPECT_EQ(log.order, "");
}

}  // namespace

#include <atomic>
#include <map>
#include <thread>

#include "foundation/core/thread_lock.h"

namespace {

// A listener registry like the data sources keep: subscriptions unsubscribe through a weak
// pointer, so one that outlives the registry does nothing.
class Registry {
public:
    Subscription Subscribe(WexoUtils::RepeatingCallback<void()> listener) {
        WriteLock guard(lock_);
        // Ids count up from 1 and are not reused, so a late Remove cannot erase another listener's
        // entry.
        const std::uint64_t id = ++next_;
        listeners_.emplace(id, std::move(listener));
        return BindOnce(&Registry::Remove, factory_.GetWeakPtr(), id);
    }
    void Broadcast() {
        // The listeners are copied under the shared lock and run after it is released. The lock is
        // not reentrant, so a listener that subscribed or cancelled while it was held would block
        // on its own thread.
        std::vector<WexoUtils::RepeatingCallback<void()>> copy;
        {
            ReadLock guard(lock_);
            for (auto& [id, listener] : listeners_) copy.push_back(listener);
        }
        for (auto& listener : copy) listener.Run();
    }
    std::size_t Size() {
        ReadLock guard(lock_);
        return listeners_.size();
    }

private:
    void Remove(std::uint64_t id) {
        WriteLock guard(lock_);
        listeners_.erase(id);
    }

    ThreadLock lock_;
    std::uint64_t next_ = 0;
    std::map<std::uint64_t, WexoUtils::RepeatingCallback<void()>> listeners_;
    // Declared last, so it is destroyed first, while the map and the lock that Remove uses still
    // exist.
    WexoUtils::WeakPtrFactory<Registry> factory_{this};
};

struct Listener {
    // Broadcasts on several threads call this at once, hence the atomic. Relaxed order is enough
    // because the total is read after the threads are joined.
    void Hear() { heard.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> heard{0};
};

TEST(SubscriptionTest, SubscribeAndCancelOnManyThreads) {
    Listener listener;
    Subscription survivor;
    {
        Registry registry;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&registry, &listener] {
                for (int i = 0; i < 2000; ++i) {
                    Subscription s = registry.Subscribe(
                        WexoUtils::BindRepeating(&Listener::Hear, Unretained(&listener)));
                    registry.Broadcast();
                    // Odd rounds cancel explicitly and even rounds leave it to the destructor;
                    // both must empty the registry.
                    if (i % 2) s.Cancel();
                }
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(registry.Size(), 0u);
        // A thread's own listener is registered while it broadcasts, so each round is heard at
        // least once: 8 * 2000 = 16000. Listeners of other threads may add to that.
        EXPECT_GE(listener.heard.load(), 8 * 2000);
        survivor =
            registry.Subscribe(WexoUtils::BindRepeating(&Listener::Hear, Unretained(&listener)));
        EXPECT_TRUE(survivor.MaybeValid());
    }
    EXPECT_TRUE(survivor.IsCancelled());
    survivor.Cancel();  // the registry is gone: nothing is called
}

}  // namespace
