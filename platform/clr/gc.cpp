#include "platform/clr/gc.h"

#include <mutex>
#include <vector>

#include "platform/clr/exception.h"
#include "platform/clr/type.h"

namespace Platform::Clr {

struct ObjectAccess {
    static std::atomic<int32_t>& Refs(const Object* o) { return o->refs_; }
    static std::atomic<int32_t>& WeakRefs(const Object* o) { return o->weakRefs_; }
    static void Delete(const Object* o) { delete o; }
};

namespace {

struct FinalizerQueue {
    std::mutex lock;
    std::vector<Object*> pending;
};

// Never destroyed: objects may be released from exit handlers.
FinalizerQueue& TheQueue() {
    static FinalizerQueue* queue = new FinalizerQueue;
    return *queue;
}

struct Slot {
    const Object* target = nullptr;
    GCHandleType type = GCHandleType::Normal;
    uint32_t generation = 0;
    bool used = false;
};

// No object is released under `lock`: a finaliser or destructor may use handles.
struct HandleTable {
    std::mutex lock;
    std::vector<Slot> slots;
    std::vector<uint32_t> unused;

    Slot* Find(uint64_t id) {
        const auto index = static_cast<uint32_t>(id);
        if (index == 0 || index > slots.size()) return nullptr;
        Slot& slot = slots[index - 1];
        return slot.used && slot.generation == static_cast<uint32_t>(id >> 32) ? &slot : nullptr;
    }
    Slot& FindOrThrow(uint64_t id) {
        if (Slot* slot = Find(id)) return *slot;
        throw InvalidOperationException(u"Handle is not initialized.");
    }
};

HandleTable& TheHandles() {
    static HandleTable* table = new HandleTable;
    return *table;
}

// Takes the handle's hold on an object; the caller holds the table's lock.
void Hold(Slot& slot, const Object* target) {
    slot.target = target;
    if (!target) return;
    target->AddRef();
    if (slot.type == GCHandleType::Weak) ObjectAccess::WeakRefs(target).fetch_add(1);
}

// Gives up the handle's hold and answers the object to release once the lock is gone.
const Object* Unhold(Slot& slot) {
    const Object* target = std::exchange(slot.target, nullptr);
    if (target && slot.type == GCHandleType::Weak) ObjectAccess::WeakRefs(target).fetch_sub(1);
    return target;
}

}  // namespace

void Object::Release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (!GetType().GetFinalizer()) {
        delete this;
        return;
    }
    FinalizerQueue& queue = TheQueue();
    std::lock_guard guard(queue.lock);
    queue.pending.push_back(const_cast<Object*>(this));
}

GCHandle GCHandle::Alloc(Ref<Object> target, GCHandleType type) {
    HandleTable& table = TheHandles();
    std::lock_guard guard(table.lock);
    uint32_t index;
    if (!table.unused.empty()) {
        index = table.unused.back();
        table.unused.pop_back();
    } else {
        table.slots.emplace_back();
        index = static_cast<uint32_t>(table.slots.size());
    }
    Slot& slot = table.slots[index - 1];
    slot.used = true;
    slot.type = type;
    Hold(slot, target.get());
    GCHandle handle;
    handle.id_ = (static_cast<uint64_t>(slot.generation) << 32) | index;
    return handle;
}

bool GCHandle::IsAllocated() const {
    HandleTable& table = TheHandles();
    std::lock_guard guard(table.lock);
    return table.Find(id_) != nullptr;
}

Ref<Object> GCHandle::Target() const {
    HandleTable& table = TheHandles();
    std::lock_guard guard(table.lock);
    return Ref<Object>(const_cast<Object*>(table.FindOrThrow(id_).target));
}

void GCHandle::SetTarget(Ref<Object> target) {
    HandleTable& table = TheHandles();
    const Object* old;
    {
        std::lock_guard guard(table.lock);
        Slot& slot = table.FindOrThrow(id_);
        old = Unhold(slot);
        Hold(slot, target.get());
    }
    if (old) old->Release();
}

void GCHandle::Free() {
    HandleTable& table = TheHandles();
    const Object* target;
    {
        std::lock_guard guard(table.lock);
        Slot& slot = table.FindOrThrow(id_);
        target = Unhold(slot);
        slot.used = false;
        ++slot.generation;
        table.unused.push_back(static_cast<uint32_t>(id_));
    }
    if (target) target->Release();
}

GCHandle GCHandle::FromIntPtr(IntPtr value) noexcept {
    GCHandle handle;
    handle.id_ = static_cast<uint64_t>(value.value);
    return handle;
}

void GC::Collect() {
    HandleTable& table = TheHandles();
    std::vector<Slot*> sweep;
    std::vector<const Object*> dropped;
    {
        // New references come only from a strong holder or from a handle, and handles wait for
        // the lock, so an object that only weak handles hold stays so while it is held.
        std::lock_guard guard(table.lock);
        for (Slot& slot : table.slots) {
            if (!slot.used || slot.type != GCHandleType::Weak || !slot.target) continue;
            if (ObjectAccess::Refs(slot.target).load() ==
                ObjectAccess::WeakRefs(slot.target).load())
                sweep.push_back(&slot);
        }
        // Decided for every handle before any is cleared, so all handles of an object go.
        for (Slot* slot : sweep) dropped.push_back(Unhold(*slot));
    }
    for (const Object* object : dropped) object->Release();
}

void GC::WaitForPendingFinalizers() {
    FinalizerQueue& queue = TheQueue();
    while (true) {
        std::vector<Object*> batch;
        {
            std::lock_guard guard(queue.lock);
            batch.swap(queue.pending);
        }
        if (batch.empty()) return;
        for (Object* object : batch) {
            object->GetType().GetFinalizer()(*object);
            ObjectAccess::Delete(object);
        }
    }
}

}  // namespace Platform::Clr
