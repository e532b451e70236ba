#include "foundation/core/post_constructible.h"

namespace WexoUtils {

PostConstructible::~PostConstructible() = default;

void PostConstructible::PostConstruct() {
    // By index: a step may register further steps, which then run in this pass too.
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        auto [argument, step] = m_steps[i];
        step(argument);
    }
    m_steps.clear();
    m_done = true;
}

void PostConstructible::AddPostConstructStep(void* argument, Step step) {
    m_steps.emplace_back(argument, step);
}

}  // namespace WexoUtils
