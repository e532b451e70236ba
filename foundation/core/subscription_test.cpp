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

Subscription Make(Log& log, int id) { return BindOnce(&Log::Unsubscribe, Unretained(&log), id); }

TEST(SubscriptionTest, CancelRunsOnceAndDestructionCancels) {
    Log log;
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
