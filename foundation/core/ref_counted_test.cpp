/*
 * Checks that owning handles keep the count right through copying, assignment, adoption and
 * hand-over, using one type that destroys itself on its last release and one that only counts.
 */
#include "foundation/core/ref_counted.h"

#include <gtest/gtest.h>

namespace {

struct Counted : WexoUtils::RefCounted<Counted> {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() { ++*destroyed; }
    int* destroyed;
};

// Counts like a COM object: AddRef and Release as its own first operations.
struct ComLike {
    unsigned AddRef() { return ++refs; }
    unsigned Release() { return --refs; }
    unsigned refs = 1;
};

TEST(RefCountedTest, LastReleaseDestroysOnce) {
    int destroyed = 0;
    {
        auto first = WexoUtils::comlike_take(new Counted(&destroyed));
        auto second = first;
        EXPECT_EQ(first->RefCount(), 2u);
        first.reset();
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(second->RefCount(), 1u);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedTest, SelfAssignmentKeepsTheObject) {
    int destroyed = 0;
    auto p = WexoUtils::comlike_take(new Counted(&destroyed));
    auto& alias = p;
    // The count goes 1, 2, 1 here; dropping the old reference first would reach 0 and delete the
    // object.
    p = alias;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->RefCount(), 1u);
    EXPECT_EQ(destroyed, 0);
}

TEST(RefCountedTest, WrapTakeAndHandOver) {
    ComLike object;
    {
        auto wrapped = WexoUtils::comlike_wrap(&object);
        EXPECT_EQ(object.refs, 2u);
        // Adopting adds nothing, so this handle stands for the reference the object was born with.
        auto adopted = WexoUtils::comlike_take(&object);
        EXPECT_EQ(object.refs, 2u);
        ComLike* raw = adopted.take();
        EXPECT_FALSE(adopted);
        EXPECT_EQ(raw, &object);
        EXPECT_EQ(object.refs, 2u);
        // After take() that reference belongs to the test, which drops it by hand: 2 becomes 1,
        // the one wrapped still holds.
        object.Release();
        WexoUtils::comlike_ptr<ComLike> moved(std::move(wrapped));
        EXPECT_FALSE(wrapped);
        EXPECT_EQ(object.refs, 1u);
        moved = nullptr;
        EXPECT_EQ(object.refs, 0u);
        moved.add_ref_and_create(nullptr);
        EXPECT_FALSE(moved);
    }
    EXPECT_EQ(object.refs, 0u);
}

}  // namespace
