/*
 * Checks that registered steps run in order and only once, with a Recorder whose steps append
 * letters to its log.
 */
#include "foundation/core/post_constructible.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Recorder : WexoUtils::PostConstructible {
    std::string log;
};

void StepA(void* p) { static_cast<Recorder*>(p)->log += "a"; }
void StepB(void* p) { static_cast<Recorder*>(p)->log += "b"; }

TEST(PostConstructibleTest, RunsStepsOnceInOrder) {
    Recorder r;
    r.AddPostConstructStep(&r, &StepA);
    r.AddPostConstructStep(&r, &StepB);
    EXPECT_FALSE(r.IsPostConstructed());
    EXPECT_EQ(r.log, "");
    r.PostConstruct();
    EXPECT_TRUE(r.IsPostConstructed());
    EXPECT_EQ(r.log, "ab");
    // The first call emptied the step list, so this one runs nothing and the log stays "ab".
    r.PostConstruct();
    EXPECT_EQ(r.log, "ab");

    // A step added afterwards waits for the next call.
    r.AddPostConstructStep(&r, &StepA);
    EXPECT_EQ(r.log, "ab");
    r.PostConstruct();
    EXPECT_EQ(r.log, "aba");
}

}  // namespace
