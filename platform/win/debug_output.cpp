/*
 * Keeps one process-wide hook in an atomic pointer, so it can be exchanged while other threads are
 * sending text through it.
 */
#include "platform/win/debug_output.h"

#include <atomic>

namespace {
std::atomic<Platform::Win32::DebugOutputHook> g_hook{nullptr};
}

void OutputDebugStringA(const char* text) {
    if (auto hook = g_hook.load(std::memory_order_acquire); hook && text) hook(text);
}

namespace Platform::Win32 {

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) {
    return g_hook.exchange(hook, std::memory_order_acq_rel);
}

}  // namespace Platform::Win32
