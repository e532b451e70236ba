/*
 * Checks when weak pointers turn invalid: after their target is destroyed, when null or moved
 * from, and while threads copy them as the target goes.
 */
#include "foundation/core/weak_ptr.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Members are destroyed in reverse order, so the factory, declared last, goes before value.
struct Target {
    int value = 42;
    WexoUtils::WeakPtrFactory<Target> factory{this};
};

TEST(WeakPtrTest, InvalidAfterTheFactoryGoesButStillTestable) {
    auto target = std::make_unique<Target>();
    WexoUtils::WeakPtr<Target> weak = target->factory.GetWeakPtr();
    WexoUtils::WeakPtr<Target> copy = weak;
    ASSERT_TRUE(weak.IsValid());
    EXPECT_EQ(weak->value, 42);
    EXPECT_EQ(copy.get(), target.get());

    target.reset();
    // The block outlives the factory; ASan would report a read of a freed block here.
    EXPECT_FALSE(weak.IsValid());
    EXPECT_FALSE(copy);
    EXPECT_TRUE(weak.Reference().HasBlock());
}

TEST(WeakPtrTest, NullAndMovedFromReferencesAreInvalid) {
    WexoUtils::WeakPtr<Target> null;
    EXPECT_FALSE(null.IsValid());
    EXPECT_FALSE(WexoUtils::details::WeakReference().IsValid());

    Target target;
    // The reference is copied out of a temporary weak pointer and keeps its own count once that is
    // gone.
    WexoUtils::details::WeakReference ref = target.factory.GetWeakPtr().Reference();
    WexoUtils::details::WeakReference moved(std::move(ref));
    EXPECT_FALSE(ref.HasBlock());
    EXPECT_FALSE(ref.IsValid());
    EXPECT_TRUE(moved.IsValid());

    WexoUtils::WeakPtr<Target> weak = target.factory.GetWeakPtr();
    // Moving takes both the block and the raw pointer, so get() on the source gives null.
    WexoUtils::WeakPtr<Target> taken(std::move(weak));
    EXPECT_FALSE(weak.IsValid());
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_TRUE(taken.IsValid());
}

// Copies and drops on several threads while the target dies; clean under the sanitizers.
TEST(WeakPtrTest, CopiesAndDropsOnManyThreads) {
    auto target = std::make_unique<Target>();
    WexoUtils::WeakPtr<Target> weak = target->factory.GetWeakPtr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread captures its own copy of weak, so the threads share the block but no WeakPtr
        // object.
        threads.emplace_back([weak] {
            for (int i = 0; i < 20000; ++i) {
                WexoUtils::WeakPtr<Target> copy = weak;
                (void)copy.IsValid();
            }
        });
    }
    // The target may die at any point of the loops, so what IsValid answers there is not checked.
    target.reset();
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(weak.IsValid());
}

}  // namespace
