/*
 * Provides reference-counted memory blocks of three kinds (malloc memory, anonymous pages and
 * chunks of a mapped file) and tracks the accessors that buffers open on them. When a block's
 * memory moves, shrinks, is copied for one owner or goes away, Repoint hands the registered
 * accessors a new address or empties them. A block starts with no references and size zero;
 * Allocate gives it capacity, and its size is then set within that. Chunks come from a registry of
 * mappings under the manager's lock, while released anonymous regions pass through a small cache
 * with its own mutex. Reference counts and accessor lists take no lock, so calls on one block must
 * not overlap.
 */
#include "foundation/memory/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/win/virtual_memory.h"

namespace WexoUtils::Memory {

namespace {

// Allocation granularity: fixed, so chunk and mapping sizes are the same on every system.
constexpr uint64_t kGranularity = 65536;

// Successful allocations still permitted; a negative value means no limit.
std::atomic<int64_t> g_allowedAllocations{-1};
std::atomic<bool> g_refuseVirtualMemory{false};
std::atomic<bool> g_forceFileMappings{false};

// Uses up one permitted allocation. With a count of 2, two calls succeed, then the count stays at
// 0 and later calls fail.
bool AllocationAllowed() {
    int64_t allowed = g_allowedAllocations.load();
    while (allowed >= 0) {
        if (allowed == 0) return false;
        // A failed exchange reloads `allowed`, so the loop tests the current count again and two
        // threads cannot both take the last permit.
        if (g_allowedAllocations.compare_exchange_weak(allowed, allowed - 1)) return true;
    }
    return true;
}

// Virtual memory let go by blocks, kept for the next block of the same size: a fresh mapping
// costs two system calls and a page fault for every page first touched, where a kept region is
// ready at once. Only a few regions of moderate size are kept, so memory no longer needed soon
// goes back to the system.
class RegionCache {
public:
    // Only an exact size matches, which works because VirtualMemBlock rounds its sizes before
    // asking. The region still holds old bytes, so the taker has to track what needs clearing.
    void* Take(uint64_t size) {
        std::lock_guard<std::mutex> guard(mutex_);
        for (size_t i = 0; i < count_; ++i) {
            if (regions_[i].size != size) continue;
            void* memory = regions_[i].memory;
            // The last entry fills the gap, keeping the used entries in [0, count_); their order
            // does not matter.
            regions_[i] = regions_[--count_];
            bytes_ -= size;
            return memory;
        }
        return nullptr;
    }
    // False when the region is not kept: the caller then frees it.
    bool Keep(void* memory, uint64_t size) {
        // Testing the size first also keeps the sum bytes_ + size below from overflowing.
        if (size > kLargestRegion) return false;
        std::lock_guard<std::mutex> guard(mutex_);
        if (count_ == kSlots || bytes_ + size > kMostBytes) return false;
        regions_[count_++] = {memory, size};
        bytes_ += size;
        return true;
    }

private:
    // Whichever limit is met first applies: two 16 MiB regions already reach the 32 MiB total,
    // with six slots still free.
    static constexpr size_t kSlots = 8;
    static constexpr uint64_t kLargestRegion = uint64_t{16} << 20;
    static constexpr uint64_t kMostBytes = uint64_t{32} << 20;
    struct Region {
        void* memory;
        uint64_t size;
    };
    std::mutex mutex_;
    Region regions_[kSlots] = {};
    size_t count_ = 0;
    uint64_t bytes_ = 0;
};

RegionCache& Regions() {
    // Never destroyed: blocks held by other static objects may still be let go at exit.
    static RegionCache* cache = new RegionCache;
    return *cache;
}

}  // namespace

namespace Testing {
void FailAllocationsAfter(int64_t allowed) { g_allowedAllocations = allowed < 0 ? -1 : allowed; }
void RefuseVirtualMemory(bool refuse) { g_refuseVirtualMemory = refuse; }
void ForceFileBackedMappings(bool force) { g_forceFileMappings = force; }
}  // namespace Testing

// ---- manager ----

MemManager::MemManager() : granularity_(kGranularity) {
    pageSize_ = Platform::Win32::GetPageSize();
}

MemManager::~MemManager() = default;

Manager* MemManager::GetInstance() {
    // Never destroyed: buffers held by other static objects may still return chunks at exit.
    static MemManager* instance = new MemManager();
    return instance;
}

// Runs under the write lock taken by AllocMapBlock. With 64 KiB granularity a mapping is 64 MiB
// and a chunk 1 MiB, so the new record starts with chunks 0 to 63 free.
MappingRecord* MemManager::CreateMapping() {
    const uint64_t mappingSize = GetMappingSize();
    if (mappingSize / GetChunkSize() < 1) return nullptr;
    bool tempFile = g_forceFileMappings;
    const int fd = Platform::Win32::CreateMappingFile(mappingSize, tempFile);
    if (fd < 0) return nullptr;
    auto* record = new MappingRecord;
    record->fd = fd;
    record->tempFile = tempFile;
    const int chunks = static_cast<int>(mappingSize / GetChunkSize());
    for (int i = 0; i < chunks; ++i) record->freeChunks.insert(i);
    return record;
}

// The record must be out of the registry already, or AllocMapBlock could come across a deleted
// record.
void MemManager::DestroyMapping(MappingRecord* record) {
    Platform::Win32::CloseMappingFile(record->fd);
    delete record;
}

// Takes the lowest free chunk of the first mapping that has one, and creates a new mapping only
// when all are full. The lock covers both search and claim, so two callers cannot get the same
// chunk.
MemBlock* MemManager::AllocMapBlock() {
    if (!AllocationAllowed()) return nullptr;
    WriteLock guard(GetLock());
    MappingRecord* record = nullptr;
    for (MappingRecord* candidate : registry_) {
        if (!candidate->freeChunks.empty()) {
            record = candidate;
            break;
        }
    }
    if (!record) {
        record = CreateMapping();
        if (!record) return nullptr;
        registry_.insert(record);
    }
    const int chunk = *record->freeChunks.begin();
    record->freeChunks.erase(record->freeChunks.begin());
    record->usedChunks.insert(chunk);
    return new FileMapBlock(record, chunk, GetChunkSize());
}

// Chunks still in use are not checked: no block may remain on the record, because a block's
// destructor uses it.
bool MemManager::ReleaseMapping(MappingRecord* record) {
    WriteLock guard(GetLock());
    if (registry_.erase(record) == 0) return false;
    DestroyMapping(record);
    return true;
}

// The record may be deleted here, so the caller must not touch it afterwards.
void MemManager::ReturnChunk(MappingRecord* record, int chunk) {
    WriteLock guard(GetLock());
    record->usedChunks.erase(chunk);
    record->freeChunks.insert(chunk);
    if (record->usedChunks.empty() && registry_.erase(record) != 0) DestroyMapping(record);
}

size_t MemManager::GetMappingCount() const {
    ReadLock guard(GetLock());
    return registry_.size();
}

// ---- block base: reference count and accessor registry ----

MemBlock::~MemBlock() {
    // Kinds clear their accessors first; what is left here only needs its window emptied.
    for (Buffer::DataAccessor* accessor : Accessors(nullptr))
        accessor->Repoint(nullptr, nullptr, 0);
}

// The owner's accessors are emptied even when other references keep the block alive. This comes
// before the count drops, since the block may delete itself.
ULONG MemBlock::Release(Buffer* owner) {
    if (owner) Repoint(owner, nullptr, nullptr, 0);
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// The first accessor sits in a plain field, which spares the map for the common case of one. The
// map is searched before an empty field is filled, so an accessor already there is not registered
// twice.
void MemBlock::AddAccessor(Buffer::DataAccessor* accessor, Buffer* owner) {
    if (first_ == accessor) return;
    if (!first_ && more_.find(accessor) == more_.end()) {
        first_ = accessor;
        firstOwner_ = owner;
        return;
    }
    more_.emplace(accessor, owner);
}

void MemBlock::RemoveAccessor(Buffer::DataAccessor* accessor) {
    if (first_ == accessor) {
        first_ = nullptr;
        firstOwner_ = nullptr;
    } else {
        more_.erase(accessor);
    }
}

// Returns a snapshot, which lets callers add and remove registrations while they walk it. A null
// owner selects all accessors.
std::vector<Buffer::DataAccessor*> MemBlock::Accessors(Buffer* owner) const {
    std::vector<Buffer::DataAccessor*> result;
    if (first_ && (!owner || firstOwner_ == owner)) result.push_back(first_);
    for (const auto& [accessor, accessorOwner] : more_)
        if (!owner || accessorOwner == owner) result.push_back(accessor);
    return result;
}

// With this block as target, only addresses and sizes change and the registrations stay. With
// another block the registrations move there, and with null they are dropped and the accessors
// emptied.
void MemBlock::Repoint(Buffer* owner, MemBlock* target, uint8_t* base, uint64_t size) {
    for (Buffer::DataAccessor* accessor : Accessors(owner)) {
        if (target == this) {
            accessor->Repoint(this, base, size);
            continue;
        }
        RemoveAccessor(accessor);
        accessor->Repoint(target, base, size);
        if (target) target->AddAccessor(accessor, accessor->owner_);
    }
}

template <class Accessor>
Accessor MemBlock::Window(Buffer* owner, uint64_t offset, uint64_t length, bool readOnly) {
    const uint64_t size = Size();
    if (offset >= size) return {};
    uint8_t* memory = Data(readOnly);
    if (!memory) return {};
    // Subtracting avoids the overflow that offset + length could have. For size 100, offset 90 and
    // length 50, the window gets 10 bytes.
    return Accessor(this, owner, memory, size, offset, std::min(length, size - offset));
}

Buffer::ReadDataAccessor MemBlock::GetReadAccessor(Buffer* owner, uint64_t offset,
                                                   uint64_t length) {
    return Window<Buffer::ReadDataAccessor>(owner, offset, length, true);
}

Buffer::WriteDataAccessor MemBlock::GetWriteAccessor(Buffer* owner, uint64_t offset,
                                                     uint64_t length) {
    return Window<Buffer::WriteDataAccessor>(owner, offset, length, false);
}

bool MemBlock::SetSize(Buffer*, uint64_t size) {
    if (size > Capacity()) return false;
    const uint64_t old = Size();
    // Clearing comes before the size changes: a failure then leaves the block as it was, and
    // VirtualMemBlock still knows which bytes were used earlier.
    if (size > old && !ClearAdded(old, size)) return false;
    SetSizeRaw(size);
    if (size < old) RepointAll();
    return true;
}

// The caller must write every added byte, or old heap or cached contents become readable.
bool MemBlock::SetSizeUncleared(Buffer*, uint64_t size) {
    if (size > Capacity()) return false;
    const uint64_t old = Size();
    SetSizeRaw(size);
    if (size < old) RepointAll();
    return true;
}

// Succeeds only if one new block can hold the whole capacity. On failure the accessors and this
// block's reference stay as they were.
MemBlock* MemBlock::Unshare(Buffer* owner, BufferImplInterface* implementation) {
    if (refs_ <= 1) return this;
    const uint64_t size = Size();
    // The copy keeps this block's capacity, so a resize planned on it still fits.
    const uint64_t capacity = std::max(Capacity(), size);
    MemBlock* copy = implementation->AllocateBlock(capacity, implementation->Size(), kHeapBlock);
    if (!copy) return nullptr;
    if (capacity > 0) {
        uint8_t* source = size ? Data(true) : nullptr;
        uint8_t* target = nullptr;
        // Allocate may answer less than asked, as a mapped chunk does for anything above its own
        // size; here that counts as failure.
        if (copy->Allocate(capacity) < capacity ||
            (size && (!source || !(target = copy->Data(false))))) {
            copy->Release(nullptr);
            return nullptr;
        }
        if (size) std::memcpy(target, source, size);
        copy->SetSizeRaw(size);
    }
    // Move the accessors before releasing: Release empties any the owner still has on this block.
    Repoint(owner, copy, copy->Data(true), size);
    Release(owner);
    return copy;
}

// Falls back to several pieces when Unshare fails. With 1 MiB chunks, 2.5 MiB of contents become
// pieces of 1, 1 and 0.5 MiB, starting at 0, 1 and 2 MiB.
std::vector<MemBlock*> MemBlock::UnshareToBlocks(Buffer* owner,
                                                 BufferImplInterface* implementation) {
    if (refs_ <= 1) return {this};
    if (MemBlock* copy = Unshare(owner, implementation)) return {copy};
    // No single region to be had: spread the copy over mapped chunks.
    const uint64_t size = Size();
    uint8_t* source = Data(true);
    if (!source) return {};
    std::vector<MemBlock*> pieces;
    std::vector<uint64_t> starts;
    auto fail = [&pieces]() {
        for (MemBlock* piece : pieces) piece->Release(nullptr);
        return std::vector<MemBlock*>{};
    };
    for (uint64_t done = 0; done < size;) {
        MemBlock* piece =
            implementation->AllocateBlock(size - done, implementation->Size(), kMappedBlock);
        if (!piece) return fail();
        pieces.push_back(piece);
        // A chunk reports its full capacity whatever was asked, so the last piece is cut to the
        // bytes left.
        const uint64_t n = std::min(piece->Allocate(size - done), size - done);
        uint8_t* target = n ? piece->Data(false) : nullptr;
        if (!target) return fail();
        std::memcpy(target, source + done, n);
        piece->SetSizeRaw(n);
        starts.push_back(done);
        done += n;
    }
    if (pieces.empty()) return fail();
    // No accessor moves until every byte is copied, so a failure above leaves them all on this
    // block.
    for (Buffer::DataAccessor* accessor : Accessors(owner)) {
        // Finds the last piece starting at or before the accessor's offset. With starts 0, 1 and 2
        // MiB, offset 1.25 MiB gives piece 1 and a new offset of 0.25 MiB.
        size_t k = pieces.size() - 1;
        while (k > 0 && starts[k] > accessor->offset_) --k;
        RemoveAccessor(accessor);
        accessor->offset_ -= starts[k];
        accessor->Repoint(pieces[k], pieces[k]->Data(true), pieces[k]->Size());
        pieces[k]->AddAccessor(accessor, owner);
    }
    Release(owner);
    return pieces;
}

// ---- heap blocks ----

HeapBlock::~HeapBlock() {
    // Must come before the free, while the accessors still point into this memory.
    ClearAccessors();
    std::free(memory_);
}

// Allocates once: a later call, or one for zero bytes, just answers the current capacity.
uint64_t HeapBlock::Allocate(uint64_t size) {
    if (memory_ || size == 0) return capacity_;
    if (!AllocationAllowed()) return 0;
    memory_ = static_cast<uint8_t*>(std::malloc(size));
    capacity_ = memory_ ? size : 0;
    return capacity_;
}

MemBlock* HeapBlock::CreateEmpty() { return new HeapBlock; }

bool HeapBlock::ClearAdded(uint64_t from, uint64_t to) {
    std::memset(memory_ + from, 0, to - from);
    return true;
}

bool HeapBlock::CanGrowTo(uint64_t size) const {
    // The limit itself is excluded: 32767 bytes pass, 32768 do not. Grow does not apply this
    // limit.
    return size < MemManager::GetInstance()->GetHeapLimit();
}

bool HeapBlock::Reallocate(uint64_t size) {
    // When realloc fails the old memory stays valid, so the result is kept apart until it is known
    // to be good.
    auto* memory = static_cast<uint8_t*>(std::realloc(memory_, size));
    if (!memory) return false;
    const bool moved = memory != memory_;
    memory_ = memory;
    capacity_ = size;
    if (moved) RepointAll();
    return true;
}

// Raises the capacity only; SetSize then makes the new bytes part of the contents.
bool HeapBlock::Grow(Buffer*, uint64_t size) {
    if (size <= capacity_) return true;
    return AllocationAllowed() && Reallocate(size);
}

bool HeapBlock::Compact(Buffer*) {
    // An empty block keeps its memory, because realloc to zero bytes may free it and return null.
    if (size_ >= capacity_ || size_ == 0) return true;
    return Reallocate(size_);
}

// ---- virtual memory blocks ----

VirtualMemBlock::~VirtualMemBlock() {
    ClearAccessors();
    // The capacity is the rounded size the region was obtained with, which is the size a later
    // Take looks for.
    if (!memory_ || !Regions().Keep(memory_, capacity_))
        Platform::Win32::FreePages(memory_, capacity_);
}

uint64_t VirtualMemBlock::Allocate(uint64_t size) {
    if (memory_ || size == 0) return capacity_;
    const uint64_t g = MemManager::GetInstance()->GetGranularity();
    // Caps the size at the highest multiple of the granularity, so that rounding up cannot wrap to
    // a small number. A normal request of 70000 bytes becomes 131072.
    size = std::min(size, ~(g - 1));
    const uint64_t rounded = (size + g - 1) & ~(g - 1);
    // Refusal is tested first, so a refused call does not use up a permitted allocation.
    if (g_refuseVirtualMemory || !AllocationAllowed()) return 0;
    void* memory = Regions().Take(rounded);
    // a kept region holds what its last block wrote
    if (memory) touched_ = rounded;
    if (!memory) memory = Platform::Win32::AllocatePages(rounded);
    if (!memory) return 0;
    memory_ = static_cast<uint8_t*>(memory);
    capacity_ = rounded;
    return capacity_;
}

MemBlock* VirtualMemBlock::CreateEmpty() { return new VirtualMemBlock; }

bool VirtualMemBlock::ClearAdded(uint64_t from, uint64_t to) {
    // With touched_ at 300, growing from 100 to 500 clears only 100 to 300, as the bytes above
    // were never used.
    if (touched_ > from) std::memset(memory_ + from, 0, std::min(to, touched_) - from);
    return true;
}

void VirtualMemBlock::SetSizeRaw(uint64_t size) {
    size_ = size;
    // Shrinking does not lower the mark, since the bytes cut off keep their old values.
    touched_ = std::max(touched_, size);
}

// ---- mapped chunks ----

FileMapBlock::FileMapBlock(MappingRecord* record, int chunk, uint64_t chunkSize)
    : record_(record), chunk_(chunk), chunkSize_(chunkSize) {}

FileMapBlock::~FileMapBlock() {
    // Removing the last accessor already unmaps the view; the call below covers a view opened
    // through Data without any accessor.
    ClearAccessors();
    Unmap();
    // Give the pages back and leave the chunk zeroed for its next user.
    Platform::Win32::DiscardFileRange(record_->fd, chunkSize_ * chunk_, chunkSize_);
    // This has to be last: another block may claim the chunk at once, and the record may be
    // deleted.
    MemManager::GetInstance()->ReturnChunk(record_, chunk_);
}

MemBlock* FileMapBlock::CreateEmpty() { return MemManager::GetInstance()->AllocMapBlock(); }

// The bytes stay in the mapped file, so a later Data call can map them again.
void FileMapBlock::Unmap() {
    Platform::Win32::UnmapFileView(view_, chunkSize_);
    view_ = nullptr;
    viewReadOnly_ = true;
}

// A writable view also serves reads. Asking for write access on a read-only view replaces it, so a
// raw pointer from an earlier call is no longer valid.
uint8_t* FileMapBlock::Data(bool readOnly) {
    if (view_ && (readOnly || !viewReadOnly_)) return view_;
    // The new view is mapped before the old one goes, so a failure leaves the old view and its
    // accessors working.
    uint8_t* view =
        Platform::Win32::MapFileView(record_->fd, chunkSize_ * chunk_, chunkSize_, readOnly);
    if (!view) return nullptr;
    const bool remapped = view_ != nullptr;
    if (remapped) Platform::Win32::UnmapFileView(view_, chunkSize_);
    view_ = view;
    viewReadOnly_ = readOnly;
    if (remapped) Repoint(nullptr, this, view_, size_);
    return view_;
}

bool FileMapBlock::ClearAdded(uint64_t from, uint64_t to) {
    uint8_t* memory = Data(false);
    if (!memory) return false;
    std::memset(memory + from, 0, to - from);
    return true;
}

void FileMapBlock::AddAccessor(Buffer::DataAccessor* accessor, Buffer* owner) {
    const size_t before = AccessorCount();
    MemBlock::AddAccessor(accessor, owner);
    // Comparing counts leaves out repeated registrations, which would otherwise keep the view
    // mapped after the last accessor is gone.
    if (AccessorCount() > before) ++viewUsers_;
}

void FileMapBlock::RemoveAccessor(Buffer::DataAccessor* accessor) {
    const size_t before = AccessorCount();
    MemBlock::RemoveAccessor(accessor);
    // The view closes with its last accessor, which also ends raw pointers obtained from Data.
    // Removing an unregistered accessor changes nothing.
    if (AccessorCount() < before && --viewUsers_ == 0) Unmap();
}

}  // namespace WexoUtils::Memory
