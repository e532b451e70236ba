/*
 * Exercises handles, collection and finalisation with fixture objects that bump global counters
 * when finalised or destroyed. An object without a finaliser is deleted inside its last Release,
 * so the counters can be checked as soon as a reference goes. One with a finaliser waits in a
 * process-wide queue until WaitForPendingFinalizers runs.
 */
#include "platform/clr/gc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clr/exception.h"
#include "platform/clr/type.h"

namespace {

using namespace Platform::Clr;

std::atomic<int> g_finalized{0};
std::atomic<int> g_destroyed{0};

class Tracked : public Object {
public:
    static const Type& ClassType() {
        static const Type& type = TypeBuilder(u"Fixture.Tracked").Build();
        return type;
    }
    Tracked() : Object(ClassType()) {}

protected:
    // Lets a derived class pass its own type up; Release looks for the finaliser on that type.
    explicit Tracked(const Type& type) : Object(type) {}
    ~Tracked() override { ++g_destroyed; }
};

class Finalizable : public Tracked {
public:
    static const Type& ClassType() {
        static const Type& type = TypeBuilder(u"Fixture.Finalizable")
                                      .Base(Tracked::ClassType())
                                      .WithFinalizer([](Object&) { ++g_finalized; })
                                      .Build();
        return type;
    }
    Finalizable() : Tracked(ClassType()) {}
};

class ClrGc : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the zeroing: finalising objects left by an earlier test bumps both
        // counters.
        GC::WaitForPendingFinalizers();
        g_finalized = 0;
        g_destroyed = 0;
    }
};

TEST_F(ClrGc, AFinaliserRunsOnlyAtWaitForPendingFinalizers) {
    New<Finalizable>();
    New<Tracked>();
    EXPECT_EQ(g_destroyed, 1);  // the plain object went at once
    GC::Collect();
    EXPECT_EQ(g_finalized, 0);
    GC::WaitForPendingFinalizers();
    EXPECT_EQ(g_finalized, 1);
    EXPECT_EQ(g_destroyed, 2);
    GC::WaitForPendingFinalizers();
    EXPECT_EQ(g_finalized, 1);
}

TEST_F(ClrGc, StrongHandlesKeepObjectsAliveAndWeakOnesReadNullAfterCollect) {
    GCHandle strong = GCHandle::Alloc(New<Tracked>());
    GCHandle weakToKept = GCHandle::Alloc(strong.Target(), GCHandleType::Weak);
    GCHandle weak = GCHandle::Alloc(New<Tracked>(), GCHandleType::Weak);
    GCHandle weakToo = GCHandle::Alloc(weak.Target(), GCHandleType::Weak);
    Ref<Object> held = GCHandle::Alloc(New<Tracked>(), GCHandleType::Weak).Target();
    GCHandle weakToHeld = GCHandle::Alloc(held, GCHandleType::Weak);

    EXPECT_NE(weak.Target(), nullptr);  // nothing collected yet
    // The object behind weak and weakToo counts 2 references, both weak, so both handles are
    // cleared. The one behind strong counts 2 with only 1 weak, so it stays.
    GC::Collect();
    EXPECT_EQ(weak.Target(), nullptr);
    EXPECT_EQ(weakToo.Target(), nullptr);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_NE(strong.Target(), nullptr);
    EXPECT_EQ(weakToKept.Target(), strong.Target());
    EXPECT_EQ(weakToHeld.Target(), held);

    strong.Free();
    GC::Collect();
    EXPECT_EQ(weakToKept.Target(), nullptr);
    EXPECT_EQ(g_destroyed, 2);

    // Before this the object counts 3 references, 2 of them from weak handles; afterwards it is 2
    // and 2, so the next collection drops it.
    held.reset();
    GC::Collect();
    EXPECT_EQ(g_destroyed, 3);
    // A cleared weak handle still occupies its slot until it is freed.
    for (GCHandle h : {weakToKept, weak, weakToo, weakToHeld}) h.Free();
}

TEST_F(ClrGc, AFreedHandleIsRefusedThroughEveryCopy) {
    GCHandle handle = GCHandle::Alloc(New<Tracked>());
    const GCHandle copy = GCHandle::FromIntPtr(handle.ToIntPtr());
    EXPECT_EQ(copy, handle);
    handle.Free();
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_FALSE(copy.IsAllocated());
    EXPECT_THROW(copy.Target(), InvalidOperationException);
    EXPECT_THROW(handle.Free(), InvalidOperationException);
    // The slot is used again, under a new generation.
    GCHandle next = GCHandle::Alloc(nullptr);
    // The slot freed last is reused first, so next has the same index as copy but a generation one
    // higher, and the old id no longer matches.
    EXPECT_FALSE(copy.IsAllocated());
    EXPECT_TRUE(next.IsAllocated());
    next.SetTarget(New<Tracked>());
    next.SetTarget(nullptr);
    EXPECT_EQ(g_destroyed, 2);
    next.Free();
    // A default handle has id 0, and index 0 names no slot.
    EXPECT_FALSE(GCHandle().IsAllocated());
}

TEST_F(ClrGc, ThreadsSharingReferencesAndHandles) {
    Ref<Object> shared = New<Finalizable>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([shared, t] {
            std::vector<Ref<Object>> copies;
            for (int i = 0; i < 2000; ++i) {
                copies.push_back(shared);
                if (i % 3 == 0) copies.pop_back();
                // Thread t gets here 40 times in 2000 rounds, at i = t, t + 50 and so on. As 50 is
                // even, i has the parity of t: even threads make strong handles, odd ones weak.
                if (i % 50 == t) {
                    GCHandle h =
                        GCHandle::Alloc(shared, i % 2 ? GCHandleType::Weak : GCHandleType::Normal);
                    GC::Collect();
                    // The lambda's own copy of shared is a strong reference, so no thread's
                    // collection may clear even a weak handle.
                    EXPECT_EQ(h.Target(), shared);
                    h.Free();
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // The threads' copies went before join returned, so this drops the last reference, which
    // queues the object instead of finalising it.
    shared.reset();
    EXPECT_EQ(g_finalized, 0);
    GC::WaitForPendingFinalizers();
    EXPECT_EQ(g_finalized, 1);
    EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
