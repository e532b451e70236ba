/*
 * Checks that a delegate calls a plain function, a method and a lambda through its stored object
 * pointer, and that copies refer to the same object.
 */
#include "foundation/core/delegate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Scaler {
    int Scale(int v) { return v * factor; }
    int factor = 3;
};

int Twice(void* object, int v) { return *static_cast<int*>(object) + 2 * v; }

TEST(DelegateTest, CallsTheFunctionWithTheObject) {
    int base = 100;
    WexoUtils::Delegate<int(int)> raw(&base, &Twice);
    // 100 from the object plus 2 * 4.
    EXPECT_EQ(raw(4), 108);

    Scaler scaler;
    auto method = WexoUtils::Delegate<int(int)>::FromMethod<&Scaler::Scale>(&scaler);
    auto copy = method;
    scaler.factor = 5;
    // The delegate refers to scaler, so the factor set after copying counts: 2 * 5.
    EXPECT_EQ(copy(2), 10);
    EXPECT_EQ(copy.Object(), &scaler);

    std::string seen;
    auto lambda = [&seen](std::string text) {
        seen += text;
        return seen.size() > 3;
    };
    WexoUtils::delegate1<std::string, bool> taken =
        WexoUtils::Delegate<bool(std::string)>::FromCallable(lambda);
    EXPECT_FALSE(taken("ab"));
    EXPECT_TRUE(taken("cd"));
    EXPECT_EQ(seen, "abcd");

    EXPECT_FALSE(WexoUtils::Delegate<int(int)>());
    EXPECT_TRUE(raw);
}

}  // namespace
