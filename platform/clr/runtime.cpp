/*
 * Keeps the process's start-up and exit work behind one mutex. EnsureStarted takes the queued
 * initialisers out under the lock and runs them outside it; from then on AddInitializer calls its
 * argument directly. Exit actions wait in a stack that RunExitActions empties from atexit.
 */
#include "platform/clr/runtime.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace Platform::Clr {

namespace {

struct State {
    std::mutex lock;
    std::once_flag once;
    std::atomic<bool> started{false};
    std::vector<std::function<void()>> initializers;
    std::vector<std::function<void()>> exitActions;
};

State& TheState() {
    static State* state = new State;
    return *state;
}

void RunExitActions() {
    State& state = TheState();
    while (true) {
        std::function<void()> action;
        {
            std::lock_guard guard(state.lock);
            if (state.exitActions.empty()) return;
            action = std::move(state.exitActions.back());
            state.exitActions.pop_back();
        }
        // Called without the lock, so an action may itself add another, which the next pass then
        // takes first.
        action();
    }
}

}  // namespace

void Runtime::AddInitializer(std::function<void()> initializer) {
    State& state = TheState();
    {
        std::lock_guard guard(state.lock);
        if (!state.started) {
            state.initializers.push_back(std::move(initializer));
            return;
        }
    }
    initializer();
}

void Runtime::AddExitAction(std::function<void()> action) {
    State& state = TheState();
    std::lock_guard guard(state.lock);
    state.exitActions.push_back(std::move(action));
}

void Runtime::EnsureStarted() {
    State& state = TheState();
    std::call_once(state.once, [&state] {
        std::vector<std::function<void()>> initializers;
        {
            std::lock_guard guard(state.lock);
            initializers.swap(state.initializers);
            // Set in the same locked step as the swap, so an initialiser added concurrently is
            // either in the swapped list or run by its own caller.
            state.started = true;
        }
        std::atexit(RunExitActions);
        for (auto& initializer : initializers) initializer();
    });
}

bool Runtime::IsStarted() { return TheState().started; }

}  // namespace Platform::Clr
