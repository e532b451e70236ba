#include "foundation/core/post_constructible.h"

namespace WexoUtils {

PostConstructible::~PostConstructible() = default;

void PostConstructible::PostConstruct() {
    // By index: a step may register further steps, which then run in this pass too.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        auto [argument, step] = steps_[i];
        step(argument);
    }
    steps_.clear();
    done_ = true;
}

void PostConstructible::AddPostConstructStep(void* argument, Step step) {
    steps_.emplace_back(argument, step);
}

}  // namespace WexoUtils
