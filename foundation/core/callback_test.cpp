/*
 * Exercises bound callbacks against a small receiver: argument order, copies sharing one
 * reference-counted state, one-shot consumption, weak cancellation, storage in a memento and
 * release across threads. The receiver's counters show whether a call arrived, and the use count
 * of a bound shared_ptr shows whether the bound state was destroyed. Receivers bound unretained
 * are locals declared before the callbacks, so they outlive them.
 */
#include "foundation/core/callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using WexoUtils::BindOnce;
using WexoUtils::BindRepeating;
using WexoUtils::Unretained;

struct Receiver {
    int Add(int bound, int arg) { return total += bound * arg; }
    int Peek() const { return total; }
    void Touch() { ++touched; }
    void Keep(std::shared_ptr<int>) { ++touched; }
    void Fail() { throw std::runtime_error("fail"); }
    std::string Join(const std::string& a, std::string b) { return a + b; }

    int total = 0;
    int touched = 0;
    // Declared last, so it is destroyed before the other fields when the receiver goes.
    WexoUtils::WeakPtrFactory<Receiver> factory{this};
};

TEST(CallbackTest, UnretainedBindPassesBoundArgumentsFirst) {
    Receiver receiver;
    WexoUtils::RepeatingCallback<int(int)> add =
        BindRepeating(&Receiver::Add, Unretained(&receiver), 10);
    // The total carries over between calls: 10 * 2 gives 20, then 10 * 3 brings it to 50.
    EXPECT_EQ(add.Run(2), 20);
    EXPECT_EQ(add.Run(3), 50);
    EXPECT_TRUE(add);

    auto peek = BindRepeating(&Receiver::Peek, Unretained(static_cast<const Receiver*>(&receiver)));
    EXPECT_EQ(peek.Run(), 50);

    auto join = BindRepeating(&Receiver::Join, Unretained(&receiver), std::string("ab"));
    EXPECT_EQ(join.Run("cd"), "abcd");
    EXPECT_FALSE(join.IsCancelled());
    EXPECT_TRUE(join.MaybeValid());
}

// The bound shared_ptr's use count tells whether the state still exists.
TEST(CallbackTest, RepeatingCopiesShareOneState) {
    Receiver receiver;
    auto token = std::make_shared<int>(0);
    auto first = BindRepeating(&Receiver::Keep, Unretained(&receiver), token);
    // One reference is the local token, the other sits in the bound state; copying the callback
    // adds none, because the copy shares that state.
    EXPECT_EQ(token.use_count(), 2);
    auto second = first;
    EXPECT_EQ(second.State(), first.State());
    EXPECT_EQ(first.State()->RefCount(), 2u);
    first.Reset();
    EXPECT_FALSE(first);
    second.Run();
    EXPECT_EQ(receiver.touched, 1);
    EXPECT_EQ(token.use_count(), 2);

    decltype(second) third;
    third = std::move(second);
    EXPECT_FALSE(second);
    // The move left third as the sole holder, so this reset destroys the state and the token bound
    // in it.
    third.Reset();
    EXPECT_EQ(token.use_count(), 1);
}

TEST(CallbackTest, OneShotIsEmptyAfterRunEvenWhenItThrows) {
    Receiver receiver;
    auto token = std::make_shared<int>(0);
    WexoUtils::OneShotCallback<void()> once =
        BindOnce(&Receiver::Keep, Unretained(&receiver), token);
    ASSERT_TRUE(once);
    once.Run();
    EXPECT_FALSE(once);
    EXPECT_EQ(receiver.touched, 1);
    // The run dropped the bound state as well, leaving just the local token.
    EXPECT_EQ(token.use_count(), 1);

    WexoUtils::OneShotCallback<void()> failing = BindOnce(&Receiver::Fail, Unretained(&receiver));
    EXPECT_THROW(failing.Run(), std::runtime_error);
    EXPECT_FALSE(failing);

    auto dropped = BindOnce(&Receiver::Keep, Unretained(&receiver), token);
    EXPECT_EQ(token.use_count(), 2);
    // Reset without a run releases the bound token but does not call the target, so touched stays
    // at 1.
    dropped.Reset();
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(receiver.touched, 1);
}

TEST(CallbackDeathTest, RunningAnEmptyHandleStopsAtTheCheck) {
    WexoUtils::OneShotCallback<void()> once;
    EXPECT_DEATH(once.Run(), "Check failed: state_");
    const WexoUtils::RepeatingCallback<void()> repeating;
    EXPECT_DEATH(repeating.Run(), "Check failed: state_");
}

TEST(CallbackTest, WeaklyBoundCallbackIsCancelledWhenTheTargetGoes) {
    auto receiver = std::make_unique<Receiver>();
    auto touch = BindRepeating(&Receiver::Touch, receiver->factory.GetWeakPtr());
    touch.Run();
    EXPECT_EQ(receiver->touched, 1);
    EXPECT_FALSE(touch.IsCancelled());
    EXPECT_TRUE(touch.MaybeValid());

    // The factory dies with its receiver, which invalidates the weak pointer held in the state.
    // The handle itself stays bound and can still be run and queried.
    receiver.reset();
    touch.Run();  // does nothing; ASan reports any call into the freed receiver
    EXPECT_TRUE(touch.State()->Query(WexoUtils::details::BindStateBase::kQueryIsCancelled));
    EXPECT_FALSE(touch.State()->Query(WexoUtils::details::BindStateBase::kQueryMaybeValid));
    EXPECT_FALSE(touch.State()->Query(2));
}

TEST(CallbackTest, WeakPointerWithoutTargetCountsAsCancelled) {
    auto touch = BindRepeating(&Receiver::Touch, WexoUtils::WeakPtr<Receiver>());
    touch.Run();
    EXPECT_TRUE(touch.IsCancelled());
    EXPECT_FALSE(touch.MaybeValid());
}

TEST(CallbackTest, MementoKeepsTheStateAndConvertsBack) {
    Receiver receiver;
    WexoUtils::RepeatingCallbackMemento memento;
    EXPECT_FALSE(memento);
    {
        auto add = BindRepeating(&Receiver::Add, Unretained(&receiver), 1);
        memento = add;
    }
    // The callback is gone here, so the memento alone keeps the state alive; converting back adds
    // the second reference counted below.
    ASSERT_TRUE(memento);
    WexoUtils::RepeatingCallback<int(int)> again(memento);
    EXPECT_EQ(again.Run(5), 5);
    EXPECT_EQ(memento.StatePtr()->RefCount(), 2u);
}

TEST(CallbackTest, CopiesReleasedOnManyThreadsDestroyTheStateOnce) {
    Receiver receiver;
    auto token = std::make_shared<int>(0);
    {
        auto callback = BindRepeating(&Receiver::Keep, Unretained(&receiver), token);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Each thread owns a captured copy and makes and drops 20000 more, so eight threads
            // contend on one reference count. A lost update would show as a wrong count after the
            // joins.
            threads.emplace_back([callback] {
                for (int i = 0; i < 20000; ++i) {
                    auto copy = callback;
                    copy.Reset();
                }
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(callback.State()->RefCount(), 1u);
    }
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
