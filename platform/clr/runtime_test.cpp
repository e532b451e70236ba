/*
 * Checks the start-up and exit order of Runtime with real threads and a child process. The first
 * test races eight threads into EnsureStarted and needs a runtime that has not started; the second
 * starts it itself, so it works alone or after the first.
 */
#include "platform/clr/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Platform::Clr::Runtime;

// Runs before anything else of this program starts the runtime (tests run in declaration
// order, and nothing else here calls EnsureStarted).
TEST(ClrRuntime, EnsureStartedFromManyThreadsRunsTheInitialisersOnce) {
    static std::atomic<int> runs{0};
    static std::vector<int> order;
    if (Runtime::IsStarted()) GTEST_SKIP() << "started by an earlier test in this process";
    Runtime::AddInitializer([] {
        order.push_back(1);
        ++runs;
    });
    Runtime::AddInitializer([] { order.push_back(2); });
    std::atomic<int> sawRun{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            Runtime::EnsureStarted();
            // Counts a thread only if the first initialiser had already run when its EnsureStarted
            // returned.
            if (runs == 1) ++sawRun;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sawRun, 8);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Runtime::IsStarted());
}

TEST(ClrRuntime, LateInitialisersRunAtOnceAndExitActionsRunLastFirst) {
    Runtime::EnsureStarted();
    bool ran = false;
    Runtime::AddInitializer([&] { ran = true; });
    EXPECT_TRUE(ran);
    // This style runs the test afresh in a new process, which starts its own runtime and so
    // registers its own atexit handler.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Runtime::AddExitAction([] { std::fputs("first;", stderr); });
            Runtime::AddExitAction([] { std::fputs("second;", stderr); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "second;first;");
}

}  // namespace
