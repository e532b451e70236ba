// Handles that native code keeps on managed objects, and the collector's two calls. A strong
// handle keeps its object alive; a weak one reads it until a collection finds nothing but weak
// handles holding it. Objects whose type has a finaliser are queued when released and finalised
// only by WaitForPendingFinalizers, on the calling thread.
#pragma once

#include <cstdint>

#include "platform/clr/object.h"
#include "platform/clr/value.h"
#include "platform/export.h"

namespace Platform::Clr {

enum class GCHandleType { Weak = 0, Normal = 2 };

// A value naming a slot of the handle table; copies name the same slot. Using a handle after
// Free (through any copy) throws InvalidOperationException.
class WEXO_EXPORT GCHandle {
public:
    GCHandle() = default;
    static GCHandle Alloc(Ref<Object> target, GCHandleType type = GCHandleType::Normal);
    bool IsAllocated() const;
    Ref<Object> Target() const;
    void SetTarget(Ref<Object> target);
    // Drops the handle's reference.
    void Free();
    IntPtr ToIntPtr() const noexcept { return IntPtr{static_cast<intptr_t>(id_)}; }
    static GCHandle FromIntPtr(IntPtr value) noexcept;
    friend bool operator==(GCHandle, GCHandle) = default;

private:
    // Slot index + 1 in the low half, the slot's generation in the high half.
    uint64_t id_ = 0;
};

class WEXO_EXPORT GC {
public:
    // Drops the targets of weak handles that nothing else holds.
    static void Collect();
    // Runs the queued finalisers, and those of objects they release, then deletes the objects.
    static void WaitForPendingFinalizers();
};

}  // namespace Platform::Clr
