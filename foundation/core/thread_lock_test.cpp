/*
 * Checks from several threads that exclusive holders of the lock keep out everyone else, by
 * counting with a plain non-atomic long, and that two shared holders can be inside together.
 */
#include "foundation/core/thread_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Counter : Lockable {
    void Add() {
        WriteLock guard(GetLock());
        ++value;
    }
    long Read() const {
        ReadLock guard(GetLock());
        return value;
    }
    long value = 0;
};

TEST(ThreadLockTest, WritersExcludeEachOtherAndReaders) {
    Counter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&counter, t] {
            for (int i = 0; i < 10000; ++i) {
                if (t % 2)
                    counter.Add();
                else
                    EXPECT_GE(counter.Read(), 0);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // The four odd-numbered threads add 10000 each; a lost update would leave the total below
    // 40000.
    EXPECT_EQ(counter.Read(), 40000);
}

TEST(ThreadLockTest, ReadersShareTheLock) {
    ThreadLock lock;
    ReadLock first(lock);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        // Taken while this test's main thread still holds the first shared guard.
        ReadLock second(&lock);
        entered = true;
    });
    other.join();  // would hang if shared holders excluded each other
    EXPECT_TRUE(entered);
}

}  // namespace
