// A base that runs registered steps once its most-derived object is fully built: the owner
// calls PostConstruct after construction, when virtual calls reach the final overrides.
#pragma once

#include <utility>
#include <vector>

#include "platform/export.h"

namespace WexoUtils {

class WEXO_EXPORT PostConstructible {
public:
    using Step = void (*)(void* argument);

    PostConstructible() = default;
    PostConstructible(const PostConstructible&) = delete;
    PostConstructible& operator=(const PostConstructible&) = delete;
    virtual ~PostConstructible();

    // Runs the registered steps in registration order, then forgets them and marks the object
    // done. Steps registered later wait for the next call.
    virtual void PostConstruct();

    void AddPostConstructStep(void* argument, Step step);
    bool IsPostConstructed() const noexcept { return done_; }

private:
    bool done_ = false;
    std::vector<std::pair<void*, Step>> steps_;
};

}  // namespace WexoUtils
