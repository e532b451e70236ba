// The process-wide memory manager and the memory blocks under the memory buffers: heap blocks
// for small contents, anonymous virtual memory for large ones, and fixed-size chunks of shared
// mappings (a memory file, or an unlinked temporary file) for when memory runs short.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "foundation/core/thread_lock.h"
#include "foundation/memory/buffer.h"
#include "platform/export.h"
#include "platform/win/types.h"

namespace WexoUtils::Memory {

// One shared mapping cut into chunks; owned by the manager's registry.
struct MappingRecord {
    std::set<int> freeChunks;
    std::set<int> usedChunks;
    int fd = -1;            // the mapped file
    bool tempFile = false;  // true when the mapping fell back to a temporary file
};

class WEXO_EXPORT Manager {
public:
    virtual uint64_t GetGranularity() const = 0;
    virtual uint64_t GetPageSize() const = 0;
    virtual uint64_t GetHeapLimit() const = 0;
    virtual uint64_t GetVirtualLimit() const = 0;
    // A new block over a free chunk (no reference yet, memory present), or null.
    virtual MemBlock* AllocMapBlock() = 0;
    virtual uint64_t GetChunkSize() const = 0;
    virtual uint64_t GetMappingSize() const = 0;
    // Removes the record from the registry and destroys it; false when it was not registered.
    virtual bool ReleaseMapping(MappingRecord* record) = 0;
    // Gives a chunk back to its mapping, closing the mapping when it was the last one in use.
    virtual void ReturnChunk(MappingRecord* record, int chunk) = 0;

protected:
    ~Manager() = default;
};

class WEXO_EXPORT MemManager final : public Manager, public Lockable {
public:
    // The one manager of the process, created on first use.
    static Manager* GetInstance();

    uint64_t GetGranularity() const override { return granularity_; }
    uint64_t GetPageSize() const override { return pageSize_; }
    uint64_t GetHeapLimit() const override { return 32768; }
    uint64_t GetVirtualLimit() const override { return UINT64_MAX; }
    MemBlock* AllocMapBlock() override;
    uint64_t GetChunkSize() const override { return 16 * granularity_; }
    uint64_t GetMappingSize() const override { return 1024 * granularity_; }
    bool ReleaseMapping(MappingRecord* record) override;
    void ReturnChunk(MappingRecord* record, int chunk) override;

    size_t GetMappingCount() const;

    MemManager(const MemManager&) = delete;
    MemManager& operator=(const MemManager&) = delete;

private:
    MemManager();
    ~MemManager();
    MappingRecord* CreateMapping();
    static void DestroyMapping(MappingRecord* record);

    uint64_t granularity_;
    uint64_t pageSize_;
    std::set<MappingRecord*> registry_;
};

// The common interface of the block kinds.
class WEXO_EXPORT Block {
public:
    virtual ULONG AddRef() = 0;
    // Empties the owner's accessors on this block, then drops a reference.
    virtual ULONG Release(Buffer* owner) = 0;
    virtual void AddAccessor(Buffer::DataAccessor* accessor, Buffer* owner) = 0;
    virtual void RemoveAccessor(Buffer::DataAccessor* accessor) = 0;
    // kHeapBlock, kVirtualMemoryBlock or kMappedBlock.
    virtual int Kind() const = 0;
    // Gives an empty block its memory; answers the capacity (0 when nothing could be had).
    virtual uint64_t Allocate(uint64_t size) = 0;
    // A new empty block of the same kind, with no reference yet.
    virtual MemBlock* CreateEmpty() = 0;
    virtual uint64_t Size() const = 0;
    virtual uint64_t MaxSize() const = 0;
    virtual uint64_t Capacity() const = 0;
    // Bytes a resize adds are zero.
    virtual bool SetSize(Buffer* owner, uint64_t size) = 0;
    virtual bool CanGrowTo(uint64_t size) const = 0;
    virtual bool Grow(Buffer* owner, uint64_t size) = 0;
    virtual bool Compact(Buffer* owner) = 0;
    virtual uint8_t* Data(bool readOnly) = 0;
    virtual Buffer::ReadDataAccessor GetReadAccessor(Buffer* owner, uint64_t offset,
                                                     uint64_t length) = 0;
    virtual Buffer::WriteDataAccessor GetWriteAccessor(Buffer* owner, uint64_t offset,
                                                       uint64_t length) = 0;
    // This block when it is not shared, else a private copy over as many new blocks as needed;
    // the owner's accessors move onto the copy and this block is released for the owner. Empty
    // when the copy cannot be made (this block is then kept).
    virtual std::vector<MemBlock*> UnshareToBlocks(Buffer* owner,
                                                   BufferImplInterface* implementation) = 0;
    // The same into one new block; null when the copy cannot be made.
    virtual MemBlock* Unshare(Buffer* owner, BufferImplInterface* implementation) = 0;
    virtual bool IsShared() const = 0;
    virtual ~Block() = default;
};

// Reference count and accessor registry shared by every kind.
class WEXO_EXPORT MemBlock : public Block {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release(Buffer* owner) override;
    void AddAccessor(Buffer::DataAccessor* accessor, Buffer* owner) override;
    void RemoveAccessor(Buffer::DataAccessor* accessor) override;
    Buffer::ReadDataAccessor GetReadAccessor(Buffer* owner, uint64_t offset,
                                             uint64_t length) override;
    Buffer::WriteDataAccessor GetWriteAccessor(Buffer* owner, uint64_t offset,
                                               uint64_t length) override;
    std::vector<MemBlock*> UnshareToBlocks(Buffer* owner,
                                           BufferImplInterface* implementation) override;
    MemBlock* Unshare(Buffer* owner, BufferImplInterface* implementation) override;
    // False above the capacity; bytes it adds are zero, and shrinking re-points the accessors.
    bool SetSize(Buffer* owner, uint64_t size) override;
    // As SetSize, but bytes it adds keep whatever the memory holds: for a write that fills them.
    bool SetSizeUncleared(Buffer* owner, uint64_t size);
    bool IsShared() const override { return refs_ > 1; }
    ~MemBlock() override;

    size_t AccessorCount() const { return (first_ ? 1 : 0) + more_.size(); }

protected:
    // Empties and unregisters every accessor; kinds call it first in their destructors.
    void ClearAccessors() { Repoint(nullptr, nullptr, nullptr, 0); }
    // Re-points the accessors (only those of `owner` unless it is null) at memory of `target`.
    void Repoint(Buffer* owner, MemBlock* target, uint8_t* base, uint64_t size);
    void RepointAll() {
        if (AccessorCount()) Repoint(nullptr, this, Data(true), Size());
    }
    // Sets the size without clearing; for copies that fill the bytes at once.
    virtual void SetSizeRaw(uint64_t size) = 0;
    // Zeroes the bytes [from, to) that a resize adds; false when the memory cannot be reached.
    virtual bool ClearAdded(uint64_t from, uint64_t to) = 0;

private:
    std::vector<Buffer::DataAccessor*> Accessors(Buffer* owner) const;
    // A window of `Accessor` kind over [offset, offset + length), cut at the size.
    template <class Accessor>
    Accessor Window(Buffer* owner, uint64_t offset, uint64_t length, bool readOnly);

    Buffer::DataAccessor* first_ = nullptr;
    Buffer* firstOwner_ = nullptr;
    std::map<Buffer::DataAccessor*, Buffer*> more_;
    ULONG refs_ = 0;
};

// A block that holds its memory itself: heap or anonymous virtual memory.
class WEXO_EXPORT OwnedMemBlock : public MemBlock {
public:
    uint64_t Size() const override { return size_; }
    uint64_t MaxSize() const override { return capacity_; }
    uint64_t Capacity() const override { return capacity_; }
    uint8_t* Data(bool) override { return memory_; }

protected:
    void SetSizeRaw(uint64_t size) override { size_ = size; }

    uint8_t* memory_ = nullptr;
    uint64_t size_ = 0;
    uint64_t capacity_ = 0;
};

class WEXO_EXPORT HeapBlock final : public OwnedMemBlock {
public:
    ~HeapBlock() override;
    int Kind() const override { return kHeapBlock; }
    uint64_t Allocate(uint64_t size) override;
    MemBlock* CreateEmpty() override;
    bool CanGrowTo(uint64_t size) const override;
    bool Grow(Buffer* owner, uint64_t size) override;
    bool Compact(Buffer* owner) override;

protected:
    // Heap memory is not cleared by the system.
    bool ClearAdded(uint64_t from, uint64_t to) override;

private:
    // Re-sizes the memory to `size` bytes; false (nothing changed) when the heap refuses.
    bool Reallocate(uint64_t size);
};

class WEXO_EXPORT VirtualMemBlock final : public OwnedMemBlock {
public:
    ~VirtualMemBlock() override;
    int Kind() const override { return kVirtualMemoryBlock; }
    uint64_t Allocate(uint64_t size) override;
    MemBlock* CreateEmpty() override;
    bool CanGrowTo(uint64_t) const override { return false; }
    bool Grow(Buffer*, uint64_t size) override { return size <= capacity_; }
    bool Compact(Buffer*) override { return true; }

protected:
    void SetSizeRaw(uint64_t size) override;
    // Fresh pages are zero; only bytes used before (and cut off since) need clearing.
    bool ClearAdded(uint64_t from, uint64_t to) override;

private:
    uint64_t touched_ = 0;  // bytes that may be non-zero
};

class WEXO_EXPORT FileMapBlock final : public MemBlock {
public:
    FileMapBlock(MappingRecord* record, int chunk, uint64_t chunkSize);
    ~FileMapBlock() override;
    int Kind() const override { return kMappedBlock; }
    uint64_t Allocate(uint64_t) override { return chunkSize_; }
    MemBlock* CreateEmpty() override;
    uint64_t Size() const override { return size_; }
    uint64_t MaxSize() const override { return chunkSize_; }
    uint64_t Capacity() const override { return chunkSize_; }
    bool CanGrowTo(uint64_t) const override { return false; }
    bool Grow(Buffer*, uint64_t size) override { return size <= chunkSize_; }
    bool Compact(Buffer*) override { return true; }
    // Maps the view when needed; a read-only view is re-mapped when write access is asked.
    uint8_t* Data(bool readOnly) override;
    void AddAccessor(Buffer::DataAccessor* accessor, Buffer* owner) override;
    void RemoveAccessor(Buffer::DataAccessor* accessor) override;

    MappingRecord* Record() const { return record_; }
    int Chunk() const { return chunk_; }
    bool IsViewMapped() const { return view_ != nullptr; }
    bool IsViewReadOnly() const { return viewReadOnly_; }

protected:
    void SetSizeRaw(uint64_t size) override { size_ = size; }
    // A chunk may have been written by an earlier user of this block.
    bool ClearAdded(uint64_t from, uint64_t to) override;

private:
    void Unmap();

    MappingRecord* record_;
    int chunk_;
    uint64_t chunkSize_;
    uint8_t* view_ = nullptr;
    bool viewReadOnly_ = true;
    uint32_t viewUsers_ = 0;
    uint64_t size_ = 0;
};

// Test hooks: make every allocation after the next `allowed` ones fail (a negative count turns
// the failures off), refuse virtual memory so buffers fall back to mapped chunks, and make
// mappings use a temporary file instead of a memory file.
namespace Testing {
WEXO_EXPORT void FailAllocationsAfter(int64_t allowed);
WEXO_EXPORT void RefuseVirtualMemory(bool refuse);
WEXO_EXPORT void ForceFileBackedMappings(bool force);
}  // namespace Testing

}  // namespace WexoUtils::Memory
