// A growable copy-on-write byte buffer for content that may become large. Small contents live in
// one heap block, large ones in a list of blocks from the memory manager; copies share blocks
// until one of them writes. Bytes are reached through accessors, windows onto one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/export.h"
#include "platform/win/types.h"

namespace WexoUtils::Memory {

class MemBlock;
class BufferImplInterface;

// The kinds of memory block, from the cheapest: heap memory, virtual memory of its own, a chunk
// of a shared mapping. Asking for a kind allows that kind or a later one.
constexpr int kHeapBlock = 0;
constexpr int kVirtualMemoryBlock = 1;
constexpr int kMappedBlock = 2;

class WEXO_EXPORT Buffer {
public:
    // A window onto one block. It stays registered with its block, which re-points it when its
    // memory moves or shrinks and empties it when the owner lets the block go.
    class WEXO_EXPORT DataAccessor {
    public:
        DataAccessor() = default;
        DataAccessor(const DataAccessor& other);
        DataAccessor& operator=(const DataAccessor& other);
        ~DataAccessor();

        bool IsEmpty() const { return base_ == nullptr || length_ == 0; }
        uint64_t Offset() const { return offset_; }
        uint64_t Length() const { return length_; }
        uint64_t BlockSize() const { return blockSize_; }
        MemBlock* Block() const { return block_; }
        Buffer* Owner() const { return owner_; }
        bool IsReadOnly() const { return readOnly_; }

    protected:
        DataAccessor(MemBlock* block, Buffer* owner, uint8_t* base, uint64_t blockSize,
                     uint64_t offset, uint64_t length, bool readOnly);
        uint8_t* Pointer() const { return base_ ? base_ + offset_ : nullptr; }

    private:
        friend class MemBlock;
        // Points the window at new memory of a block (null block: an empty window).
        void Repoint(MemBlock* block, uint8_t* base, uint64_t blockSize);
        void Attach();
        void Detach();

        uint8_t* base_ = nullptr;
        uint64_t blockSize_ = 0;
        uint64_t offset_ = 0;
        uint64_t length_ = 0;
        MemBlock* block_ = nullptr;
        Buffer* owner_ = nullptr;
        bool readOnly_ = true;
    };

    class WEXO_EXPORT ReadDataAccessor : public DataAccessor {
    public:
        ReadDataAccessor() = default;
        const uint8_t* Data() const { return Pointer(); }

    private:
        friend class MemBlock;
        ReadDataAccessor(MemBlock* block, Buffer* owner, uint8_t* base, uint64_t blockSize,
                         uint64_t offset, uint64_t length)
            : DataAccessor(block, owner, base, blockSize, offset, length, true) {}
    };

    class WEXO_EXPORT WriteDataAccessor : public DataAccessor {
    public:
        WriteDataAccessor() = default;
        uint8_t* Data() const { return Pointer(); }

    private:
        friend class MemBlock;
        WriteDataAccessor(MemBlock* block, Buffer* owner, uint8_t* base, uint64_t blockSize,
                          uint64_t offset, uint64_t length)
            : DataAccessor(block, owner, base, blockSize, offset, length, false) {}
    };

    Buffer();
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);
    ~Buffer();

    uint64_t Size() const;
    uint64_t Capacity() const;
    bool IsEmpty() const;

    // Copies up to length bytes from position; with `read` given it receives the count and the
    // result is true, else the result is true only when every byte came.
    bool Read(void* destination, uint64_t length, uint64_t* read, uint64_t position) const;
    // The same read; here a short one without a count copies straight from the slots when they
    // hold its bytes, without a call, so random reads that miss the cache still overlap.
    inline bool Read(void* destination, uint64_t length, uint64_t* read, uint64_t position);
    // Writes at position, growing the buffer when `grow` is set. Either every byte is written or,
    // when `written` is not given, nothing changes and the result is false.
    bool Write(const void* source, uint64_t length, uint64_t* written, uint64_t position,
               bool grow);
    bool Resize(uint64_t size);
    bool Reserve(uint64_t capacity);
    bool Clear();
    void Compact();
    // Opens count bytes at position (not cleared), moving the rest up.
    bool Insert(uint64_t position, uint64_t count);
    // Copies a range within the buffer; overlapping ranges move correctly.
    bool Move(uint64_t from, uint64_t length, uint64_t to);
    bool MakeUnique();
    // Picks the implementation that fits size (simple below the heap limit, else multi-block).
    bool Reshape(uint64_t size, bool compact);

    std::vector<ReadDataAccessor> GetReadAccessors();
    ReadDataAccessor GetReadAccessor(uint64_t position, uint64_t length, bool backward = false);
    std::vector<WriteDataAccessor> GetWriteAccessors();
    WriteDataAccessor GetWriteAccessor(uint64_t position, uint64_t length, bool backward = false);

    BufferImplInterface* Impl() const { return impl_; }

private:
    // Read for a short read that the slots do not hold, or any other read; it does not look at
    // the slots again.
    [[gnu::noinline]] bool ReadPastSlots(void* destination, uint64_t length, uint64_t* read,
                                         uint64_t position) const;

    BufferImplInterface* impl_;
};

// The reference-counted implementation behind a Buffer. The owner argument is the Buffer on
// whose behalf a call is made: accessors and block releases are tracked per owner.
class WEXO_EXPORT BufferImplInterface {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual uint64_t Size() const = 0;
    virtual uint64_t Capacity() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool Resize(Buffer* owner, uint64_t size) = 0;
    // As Resize, but the bytes it adds may be left as they were: for a write that fills them at
    // once, or resizes back when it cannot.
    virtual bool ResizeForOverwrite(Buffer* owner, uint64_t size) = 0;
    virtual bool Reserve(Buffer* owner, uint64_t capacity) = 0;
    virtual bool Clear() = 0;
    virtual void Compact(Buffer* owner) = 0;
    virtual std::vector<Buffer::ReadDataAccessor> GetReadAccessors(Buffer* owner) = 0;
    virtual Buffer::ReadDataAccessor GetReadAccessor(Buffer* owner, uint64_t position,
                                                     uint64_t length, bool backward) = 0;
    virtual std::vector<Buffer::WriteDataAccessor> GetWriteAccessors(Buffer* owner) = 0;
    virtual Buffer::WriteDataAccessor GetWriteAccessor(Buffer* owner, uint64_t position,
                                                       uint64_t length, bool backward) = 0;
    // The implementation to use from now on: this one, or a replacement that took over the
    // caller's reference (this one then lost it). Null when no fitting one could be made.
    virtual BufferImplInterface* Reshape(Buffer* owner, uint64_t size, bool compact) = 0;
    virtual bool CopyRange(Buffer* owner, uint64_t sourcePosition, uint64_t length,
                           BufferImplInterface* destination, uint64_t destinationPosition) = 0;
    // Copies up to length bytes from position into destination; answers the count copied.
    virtual uint64_t CopyOut(Buffer* owner, uint64_t position, void* destination,
                             uint64_t length) = 0;
    virtual bool HasBlockKind(int kind) const = 0;
    virtual std::vector<MemBlock*> Blocks() const = 0;
    virtual bool TakeContent(Buffer* owner, BufferImplInterface* source, uint64_t size,
                             bool tight) = 0;
    // A new block with one reference and no memory yet; the kind is chosen by `total`, the size
    // the whole buffer is being given.
    virtual MemBlock* AllocateBlock(uint64_t size, uint64_t total, int kind) = 0;
    virtual ~BufferImplInterface() = default;

    // Where short reads find their bytes without a call: for each 64 KiB slot of `size` bytes
    // of content, the address of the slot's first byte when the slot is whole and all of it
    // lies in one block read in place, else null; so a slot never reaches past the content. No
    // slots (and size 0) while the implementation keeps none; it drops them before any change
    // of its blocks, their sizes or their memory.
    struct SlotView {
        static constexpr unsigned kShift = 16;
        const uint8_t* const* slots = nullptr;
        uint64_t size = 0;

        // The bytes of [position, position + length), 1 to 16 of them, when one slot holds them
        // all, else null. As few tests as can be: each sits in front of the read's cache miss.
        const uint8_t* Find(uint64_t position, uint64_t length) const {
            constexpr uint64_t kSize = uint64_t{1} << kShift;
            const uint64_t inSlot = position & (kSize - 1);
            if (position >= size || length > kSize - inSlot) return nullptr;
            const uint8_t* base = slots[position >> kShift];
            return base ? base + inSlot : nullptr;
        }

        // Copies 1 to 16 bytes in one move of 16 or at most two overlapping moves of a power
        // of two, with few registers.
        static void CopyShort(uint8_t* target, const uint8_t* source, uint64_t n) {
            if (n == 16) {
                std::memcpy(target, source, 16);
            } else if (n >= 8) {
                std::memcpy(target, source, 8);
                std::memcpy(target + n - 8, source + n - 8, 8);
            } else if (n >= 4) {
                std::memcpy(target, source, 4);
                std::memcpy(target + n - 4, source + n - 4, 4);
            } else {
                target[0] = source[0];
                target[n / 2] = source[n / 2];
                target[n - 1] = source[n - 1];
            }
        }

        // Copies 1 to 16 bytes when one slot holds them all; false, copying nothing, otherwise.
        bool Copy(uint8_t* target, uint64_t position, uint64_t length) const {
            const uint8_t* source = Find(position, length);
            if (!source) return false;
            CopyShort(target, source, length);
            return true;
        }
    };
    SlotView ShortReads() const { return slotView_; }

protected:
    mutable SlotView slotView_{};
};

class WEXO_EXPORT Buffer_Impl_Base : public BufferImplInterface {
public:
    ULONG AddRef() override;
    ULONG Release() override;
    bool IsEmpty() const override { return Size() == 0; }
    bool CopyRange(Buffer* owner, uint64_t sourcePosition, uint64_t length,
                   BufferImplInterface* destination, uint64_t destinationPosition) override;
    // Resize: one heap block is cheap to clear.
    bool ResizeForOverwrite(Buffer* owner, uint64_t size) override { return Resize(owner, size); }
    // Through read windows; the kinds below copy straight out of their blocks.
    uint64_t CopyOut(Buffer* owner, uint64_t position, void* destination, uint64_t length) override;
    MemBlock* AllocateBlock(uint64_t size, uint64_t total, int kind) override;

protected:
    // Makes room for size bytes, growing by at least half the capacity; true when it fits.
    bool ReserveFor(Buffer* owner, uint64_t size);
    // What a take-over of source keeps (content) and the room it makes.
    static void PlanTake(const BufferImplInterface* source, uint64_t size, bool tight,
                         uint64_t& content, uint64_t& room);
    // Reserves room, sets the size to content and copies that much of source.
    bool CopyFrom(Buffer* owner, BufferImplInterface* source, uint64_t content, uint64_t room);

    ULONG refs_ = 1;
};

class WEXO_EXPORT Buffer_Impl_Simple : public Buffer_Impl_Base {
public:
    Buffer_Impl_Simple() = default;
    // Shares the given block (adds a reference).
    explicit Buffer_Impl_Simple(MemBlock* block);
    ~Buffer_Impl_Simple() override;

    uint64_t Size() const override;
    uint64_t Capacity() const override;
    bool Resize(Buffer* owner, uint64_t size) override;
    bool Reserve(Buffer* owner, uint64_t capacity) override;
    bool Clear() override;
    void Compact(Buffer* owner) override;
    std::vector<Buffer::ReadDataAccessor> GetReadAccessors(Buffer* owner) override;
    Buffer::ReadDataAccessor GetReadAccessor(Buffer* owner, uint64_t position, uint64_t length,
                                             bool backward) override;
    std::vector<Buffer::WriteDataAccessor> GetWriteAccessors(Buffer* owner) override;
    Buffer::WriteDataAccessor GetWriteAccessor(Buffer* owner, uint64_t position, uint64_t length,
                                               bool backward) override;
    BufferImplInterface* Reshape(Buffer* owner, uint64_t size, bool compact) override;
    bool HasBlockKind(int kind) const override { return kind == kHeapBlock; }
    std::vector<MemBlock*> Blocks() const override;
    bool TakeContent(Buffer* owner, BufferImplInterface* source, uint64_t size,
                     bool tight) override;
    uint64_t CopyOut(Buffer* owner, uint64_t position, void* destination, uint64_t length) override;

private:
    bool MakeBlockPrivate(Buffer* owner);

    MemBlock* block_ = nullptr;
};

class WEXO_EXPORT Buffer_Impl_MultiBlock : public Buffer_Impl_Base {
public:
    Buffer_Impl_MultiBlock() = default;
    ~Buffer_Impl_MultiBlock() override;

    // Takes over a block as the first one (adds a reference).
    void AdoptFirstBlock(MemBlock* block);

    uint64_t Size() const override;
    uint64_t Capacity() const override;
    bool Resize(Buffer* owner, uint64_t size) override;
    bool ResizeForOverwrite(Buffer* owner, uint64_t size) override;
    bool Reserve(Buffer* owner, uint64_t capacity) override;
    bool Clear() override;
    void Compact(Buffer* owner) override;
    std::vector<Buffer::ReadDataAccessor> GetReadAccessors(Buffer* owner) override;
    Buffer::ReadDataAccessor GetReadAccessor(Buffer* owner, uint64_t position, uint64_t length,
                                             bool backward) override;
    std::vector<Buffer::WriteDataAccessor> GetWriteAccessors(Buffer* owner) override;
    Buffer::WriteDataAccessor GetWriteAccessor(Buffer* owner, uint64_t position, uint64_t length,
                                               bool backward) override;
    BufferImplInterface* Reshape(Buffer* owner, uint64_t size, bool compact) override;
    bool HasBlockKind(int kind) const override;
    std::vector<MemBlock*> Blocks() const override { return blocks_; }
    bool TakeContent(Buffer* owner, BufferImplInterface* source, uint64_t size,
                     bool tight) override;
    uint64_t CopyOut(Buffer* owner, uint64_t position, void* destination, uint64_t length) override;

private:
    // Marks the block offsets stale when made and when left, around any change of the blocks or
    // their sizes.
    class LayoutChange {
    public:
        explicit LayoutChange(const Buffer_Impl_MultiBlock* impl) : impl_(impl) {
            impl_->Invalidate();
        }
        ~LayoutChange() { impl_->Invalidate(); }
        LayoutChange(const LayoutChange&) = delete;
        LayoutChange& operator=(const LayoutChange&) = delete;

    private:
        const Buffer_Impl_MultiBlock* impl_;
    };

    // Index of the block holding byte `position` and the position's offset in it; false past
    // the end. Found by bisection over the blocks' end offsets.
    bool Locate(uint64_t position, size_t& index, uint64_t& offset) const;
    // Index of the last block that holds bytes (0 when none does): room exists from there on.
    size_t LastFilled() const;
    bool MakeBlockPrivate(Buffer* owner, size_t index);
    bool ResizeBlocks(Buffer* owner, uint64_t size, bool clearAdded);

    std::vector<MemBlock*> blocks_;
    // Rebuilds ends_ and bases_ when stale.
    void MapBlocks() const;
    void Invalidate() const {
        endsValid_ = false;
        slotView_ = {};
    }

    // Where each block's bytes end, summed from the first block, and where the bytes of heap and
    // virtual memory blocks lie (null for mapped chunks, which map their view on demand). Both
    // are rebuilt when stale: any change of the blocks, of their sizes or of their memory goes
    // through a method that marks them so.
    mutable std::vector<uint64_t> ends_;
    mutable std::vector<uint8_t*> bases_;
    mutable bool endsValid_ = false;

    // The slots of slotView_, built from ends_ and bases_ once as many lookups as a sixteenth
    // of them were made since they were rebuilt, so changes that come between few reads do
    // not pay for it.
    mutable std::vector<uint8_t*> slotBases_;
    mutable uint64_t locatesSinceMap_ = 0;
};

inline bool Buffer::Read(void* destination, uint64_t length, uint64_t* read, uint64_t position) {
    if (!read && destination && length - 1 < 16) {
        if (impl_->ShortReads().Copy(static_cast<uint8_t*>(destination), position, length))
            return true;
        return ReadPastSlots(destination, length, read, position);
    }
    return static_cast<const Buffer*>(this)->Read(destination, length, read, position);
}

}  // namespace WexoUtils::Memory
