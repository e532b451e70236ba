/*
 * Keeps a growable byte buffer whose copies share storage until one is written. A Buffer holds one
 * counted implementation, which starts as a single block and becomes a list of blocks when the
 * size passes the heap limit. Writing and resizing first go through Reshape, which answers an
 * implementation that no other buffer holds; its blocks may still be shared and are made private
 * when a write window or a resize reaches them. Bytes are reached through windows, accessors
 * registered with their block that can be repointed. Short reads may be served from a slot table,
 * which the block list builds after enough lookups.
 */
#include "foundation/memory/buffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/memory/memory_manager.h"
#include "platform/win/virtual_memory.h"

namespace WexoUtils::Memory {

namespace {

uint64_t HeapLimit() { return MemManager::GetInstance()->GetHeapLimit(); }

// memcpy, with short copies done inline: a call costs more than the copy of a few fields.
void CopyBytes(uint8_t* target, const uint8_t* source, uint64_t n) {
    if (n == 16) {
        std::memcpy(target, source, 16);
    } else if (n >= 8 && n <= 16) {  // two copies of eight bytes that meet or overlap
        // For n = 12 the copies cover bytes 0-7 and 4-11; bytes 4-7 are written twice with the
        // same values.
        std::memcpy(target, source, 8);
        std::memcpy(target + n - 8, source + n - 8, 8);
    } else if (n < 8) {
        for (uint64_t i = 0; i < n; ++i) target[i] = source[i];
    } else {
        std::memcpy(target, source, n);
    }
}

// Copies n bytes from offset (within the size) of a block. Heap and virtual memory are read
// where they lie, since a copy made at once needs no window kept up to date; a mapped chunk is
// read through a window, which maps its view while it is needed. Answers the bytes copied.
uint64_t CopyFromBlock(MemBlock* block, Buffer* owner, uint64_t offset, uint8_t* target,
                       uint64_t n) {
    if (block->Kind() != kMappedBlock) {
        CopyBytes(target, block->Data(true) + offset, n);
        return n;
    }
    Buffer::ReadDataAccessor window = block->GetReadAccessor(owner, offset, n);
    // The window may be shorter than asked, so callers must go by the count answered and not
    // assume n bytes arrived.
    const uint64_t got = std::min(window.Length(), n);
    if (got) std::memcpy(target, window.Data(), got);
    return got;
}

// For each slot of 2^shift bytes of the content that ends where `ends` says, where the slot's
// first byte lies when it is whole and all of it is in one block read in place (a base in
// `bases`); null when it spans blocks, its block is a mapped chunk, or the content ends inside
// it, so every byte a slot reaches is content.
void MapSlots(const std::vector<uint64_t>& ends, const std::vector<uint8_t*>& bases,
              std::vector<uint8_t*>& slots, unsigned shift) {
    // Needs at least one block in `ends`, which CopyOut ensures by locating a position first.
    const uint64_t total = ends.back();
    const uint64_t size = uint64_t{1} << shift;
    // Rounds up so that a partial last slot gets an entry too: with shift 4, 40 bytes give 2 whole
    // slots and 1 for the remaining 8 bytes.
    slots.resize(static_cast<size_t>((total >> shift) + ((total & (size - 1)) != 0)));
    size_t index = 0;
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        const uint64_t start = static_cast<uint64_t>(slot) << shift;
        const uint64_t end = start + size;
        while (ends[index] <= start) ++index;
        // The index only moves forward because slot starts ascend. Empty blocks are passed over,
        // as their end is not beyond the start, and the search stops within the list because each
        // start lies below the total.
        const uint64_t blockStart = index ? ends[index - 1] : 0;
        // With blocks of 20 and 20 bytes and slots of 16, slot 0 lies in the first block; slot 1
        // (16-31) crosses byte 20 and slot 2 (32-47) passes the end at 40, so both are null.
        slots[slot] =
            bases[index] && end <= ends[index] ? bases[index] + (start - blockStart) : nullptr;
    }
}

// Mapped chunks live in memory and swap; more than both hold can never be had, and asking
// chunk by chunk would take practically forever.
uint64_t MappedMemoryLimit() { return Platform::Win32::GetTotalMemoryAndSwap(); }

}  // namespace

// ---- accessors ----

Buffer::DataAccessor::DataAccessor(MemBlock* block, Buffer* owner, uint8_t* base,
                                   uint64_t blockSize, uint64_t offset, uint64_t length,
                                   bool readOnly)
    : base_(base),
      blockSize_(blockSize),
      offset_(offset),
      length_(length),
      block_(block),
      owner_(owner),
      readOnly_(readOnly) {
    Attach();
}

// The block knows its accessors by address, so a copy needs a registration of its own besides the
// copied fields.
Buffer::DataAccessor::DataAccessor(const DataAccessor& other)
    : base_(other.base_),
      blockSize_(other.blockSize_),
      offset_(other.offset_),
      length_(other.length_),
      block_(other.block_),
      owner_(other.owner_),
      readOnly_(other.readOnly_) {
    Attach();
}

Buffer::DataAccessor& Buffer::DataAccessor::operator=(const DataAccessor& other) {
    if (this == &other) return *this;
    // The old block must be left before block_ is overwritten, or it would keep the address of an
    // accessor that now belongs elsewhere.
    Detach();
    base_ = other.base_;
    blockSize_ = other.blockSize_;
    offset_ = other.offset_;
    length_ = other.length_;
    block_ = other.block_;
    owner_ = other.owner_;
    readOnly_ = other.readOnly_;
    Attach();
    return *this;
}

Buffer::DataAccessor::~DataAccessor() { Detach(); }

void Buffer::DataAccessor::Attach() {
    if (block_) block_->AddAccessor(this, owner_);
}

// Clearing block_ makes a second call do nothing, so one registration is removed just once.
void Buffer::DataAccessor::Detach() {
    if (block_) block_->RemoveAccessor(this);
    block_ = nullptr;
}

// Points the window at new memory, keeping its offset and cutting it to the block's size. It
// neither adds nor removes a registration. Without a base the window becomes empty but block_ is
// still stored, so a later Detach can find the block.
void Buffer::DataAccessor::Repoint(MemBlock* block, uint8_t* base, uint64_t blockSize) {
    block_ = block;
    if (!block || !base) {
        base_ = nullptr;
        blockSize_ = offset_ = length_ = 0;
        return;
    }
    base_ = base;
    blockSize_ = blockSize;
    if (offset_ > blockSize) {
        offset_ = blockSize;
        length_ = 0;
    } else {
        // A window of 20 bytes at offset 10 in a block that now has 16 bytes keeps its first 6.
        length_ = std::min(length_, blockSize - offset_);
    }
}

// ---- buffer ----

Buffer::Buffer() {
    MemManager::GetInstance();
    impl_ = new Buffer_Impl_Simple();
    if (BufferImplInterface* shaped = impl_->Reshape(this, 0, false)) impl_ = shaped;
}

// A copy costs one reference: both buffers use the same implementation until one of them goes
// through Reshape for a change.
Buffer::Buffer(const Buffer& other) : impl_(other.impl_) { impl_->AddRef(); }

Buffer& Buffer::operator=(const Buffer& other) {
    // The new reference is taken before the old one is dropped; in the other order, assigning a
    // buffer to itself would delete an implementation held only once.
    other.impl_->AddRef();
    impl_->Release();
    impl_ = other.impl_;
    return *this;
}

Buffer::~Buffer() { impl_->Release(); }

uint64_t Buffer::Size() const { return impl_->Size(); }
uint64_t Buffer::Capacity() const { return impl_->Capacity(); }
bool Buffer::IsEmpty() const { return impl_->IsEmpty(); }

// Swaps in the implementation suited to the size and held by this buffer alone. On success the old
// one has already given up this buffer's reference, so impl_ is just overwritten; on null it was
// not released and stays in use.
bool Buffer::Reshape(uint64_t size, bool compact) {
    BufferImplInterface* shaped = impl_->Reshape(this, size, compact);
    if (!shaped) return false;
    impl_ = shaped;
    return true;
}

// Separates the implementation only. Its blocks can still be shared with a copy, and the write
// accessors of the implementation separate those when they are reached.
bool Buffer::MakeUnique() { return Reshape(Size(), false); }

// Reads through the implementation. With `read` a short read succeeds and reports its count;
// without it only a whole read does, though the bytes found are already in the destination.
// Reading 8 bytes at position 6 of a 10-byte buffer gives true and 4, or false without `read`.
bool Buffer::ReadPastSlots(void* destination, uint64_t length, uint64_t* read,
                           uint64_t position) const {
    if (read) *read = 0;
    if (length == 0) return true;
    if (!destination) return false;
    const uint64_t done = impl_->CopyOut(const_cast<Buffer*>(this), position, destination, length);
    if (read) {
        *read = done;
        return true;
    }
    return done == length;
}

// The test `length - 1 < 16` admits lengths 1 to 16 in one comparison: a length of 0 wraps to the
// largest value and goes on to ReadPastSlots, which answers true for it.
bool Buffer::Read(void* destination, uint64_t length, uint64_t* read, uint64_t position) const {
    // Short random reads take a road without calls, stack frame or stores but the copy: they
    // miss the cache, and each such thing held behind a miss keeps the next read from starting
    // while the miss lasts, so the reads would no longer overlap. A read that wants its count
    // tries the slots too, so that every short read looks at them here and nowhere else.
    if (destination && length - 1 < 16 &&
        impl_->ShortReads().Copy(static_cast<uint8_t*>(destination), position, length)) {
        if (read) *read = length;
        return true;
    }
    return ReadPastSlots(destination, length, read, position);
}

// Sizes the buffer, collects write windows over the whole range and only then copies. With
// `written` a shorter write is accepted and counted; without it, a range that cannot be covered
// fails and the old size is asked for again.
bool Buffer::Write(const void* source, uint64_t length, uint64_t* written, uint64_t position,
                   bool grow) {
    if (written) *written = 0;
    if (length == 0) return true;
    // The second test keeps position + length below from wrapping to a small size.
    if (!source || position > UINT64_MAX - length) return false;
    const uint64_t oldSize = Size();
    const uint64_t newSize = grow ? std::max(oldSize, position + length) : oldSize;
    // Without `grow` the range is cut at the end: 8 bytes at position 6 of a 10-byte buffer leave
    // 4. Without `written` the next line then refuses the write before anything has changed.
    const uint64_t available = position < newSize ? std::min(length, newSize - position) : 0;
    if (available < length && !written) return false;
    // Without `written` the write is whole or undone, so when it leaves no gap, the bytes it adds
    // past the end need no clearing before it fills them.
    const bool fills = !written && position <= oldSize;
    if (!Reshape(newSize, false) ||
        !(fills ? impl_->ResizeForOverwrite(this, newSize) : impl_->Resize(this, newSize)))
        return false;
    // Take every window before copying, so a copy-on-write that fails changes nothing.
    std::vector<WriteDataAccessor> windows;
    // One window reaches at most to the end of its block, so a range over several blocks takes
    // several rounds. An empty window means no more can be had.
    uint64_t covered = 0;
    while (covered < available) {
        WriteDataAccessor window =
            impl_->GetWriteAccessor(this, position + covered, available - covered, false);
        if (window.IsEmpty()) break;
        covered += std::min(window.Length(), available - covered);
        windows.push_back(window);
    }
    if (covered < available && !written) {
        windows.clear();
        if (newSize != oldSize) impl_->Resize(this, oldSize);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    for (const WriteDataAccessor& window : windows) {
        const uint64_t n = std::min(window.Length(), covered - done);
        std::memcpy(window.Data(), bytes + done, n);
        done += n;
    }
    if (written) *written = done;
    // A caller that asked for the count gets true even for a short write and has to compare the
    // count itself.
    return done == length || written;
}

bool Buffer::Resize(uint64_t size) { return Reshape(size, false) && impl_->Resize(this, size); }

bool Buffer::Reserve(uint64_t capacity) {
    // The larger of size and capacity chooses the implementation, so a request below the present
    // size never chooses one too small for the content.
    return Reshape(std::max(Size(), capacity), false) && impl_->Reserve(this, capacity);
}

bool Buffer::Clear() {
    // Other buffers sharing the old implementation keep its content. Making the fresh one first
    // means that a throwing allocation leaves this buffer as it was.
    auto* fresh = new Buffer_Impl_Simple();
    impl_->Release();
    impl_ = fresh;
    return true;
}

void Buffer::Compact() {
    // Passing true is what lets a block list return to a single block when the content fits the
    // heap limit again; the other calls here pass false and keep the list.
    if (Reshape(Size(), true)) impl_->Compact(this);
}

// Opens a gap by growing the buffer and moving the tail up. The gap is not cleared: inserting 2
// bytes at position 1 of abcd leaves abcbcd, with the old b and c still in the gap for the caller
// to overwrite.
bool Buffer::Insert(uint64_t position, uint64_t count) {
    const uint64_t oldSize = Size();
    if (position > oldSize) return false;
    if (count == 0) return true;
    if (oldSize > UINT64_MAX - count || !Resize(oldSize + count)) return false;
    if (!Move(position, oldSize - position, position + count)) {
        // The move failed, so the size goes back to what it was before the insertion.
        Resize(oldSize);
        return false;
    }
    return true;
}

// Moves bytes within the present size, with overlap allowed; both ranges must lie inside the
// buffer. The bounds are tested by subtraction, so no sum can overflow.
bool Buffer::Move(uint64_t from, uint64_t length, uint64_t to) {
    const uint64_t size = Size();
    if (from > size || length > size - from || to > size || length > size - to) return false;
    if (from == to || length == 0) return true;
    if (!MakeUnique()) return false;
    // Make every target block private first, so the copy below cannot fail half-way.
    for (uint64_t done = 0; done < length;) {
        // The window is dropped at once; asking for it is what makes the block private. Its length
        // tells how far the next request has to start.
        WriteDataAccessor window = impl_->GetWriteAccessor(this, to + done, length - done, false);
        if (window.IsEmpty()) return false;
        done += std::min(window.Length(), length - done);
    }
    // Moving down, the copy runs front to back, so source bytes are read before the target reaches
    // them. Moving up needs the opposite order for the same reason.
    if (from >= to) {
        for (uint64_t done = 0; done < length;) {
            WriteDataAccessor target =
                impl_->GetWriteAccessor(this, to + done, length - done, false);
            ReadDataAccessor source =
                impl_->GetReadAccessor(this, from + done, length - done, false);
            if (target.IsEmpty() || source.IsEmpty()) return false;
            // The two windows can end at different block borders, so each round copies only what
            // both hold.
            const uint64_t n = std::min({target.Length(), source.Length(), length - done});
            std::memmove(target.Data(), source.Data(), n);
            done += n;
        }
    } else {
        // Back to front: each window ends at the last byte still to move.
        for (uint64_t left = length; left > 0;) {
            WriteDataAccessor target = impl_->GetWriteAccessor(this, to, left, true);
            ReadDataAccessor source = impl_->GetReadAccessor(this, from, left, true);
            if (target.IsEmpty() || source.IsEmpty()) return false;
            const uint64_t n = std::min(target.Length(), source.Length());
            // The ends of the windows are lined up, not their starts: with a target of 5 bytes and
            // a source of 3, the last 3 of each are used and `left` drops by 3.
            std::memmove(target.Data() + target.Length() - n, source.Data() + source.Length() - n,
                         n);
            left -= n;
        }
    }
    return true;
}

std::vector<Buffer::ReadDataAccessor> Buffer::GetReadAccessors() {
    return impl_->GetReadAccessors(this);
}

Buffer::ReadDataAccessor Buffer::GetReadAccessor(uint64_t position, uint64_t length,
                                                 bool backward) {
    return impl_->GetReadAccessor(this, position, length, backward);
}

std::vector<Buffer::WriteDataAccessor> Buffer::GetWriteAccessors() {
    // Without this, bytes written through the windows would show up in every buffer that shares
    // the implementation.
    if (!MakeUnique()) return {};
    return impl_->GetWriteAccessors(this);
}

Buffer::WriteDataAccessor Buffer::GetWriteAccessor(uint64_t position, uint64_t length,
                                                   bool backward) {
    if (!MakeUnique()) return {};
    return impl_->GetWriteAccessor(this, position, length, backward);
}

// ---- shared implementation parts ----

ULONG Buffer_Impl_Base::AddRef() { return ++refs_; }

ULONG Buffer_Impl_Base::Release() {
    // The count is kept in a local because refs_ no longer exists after `delete this`.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Copies window by window between two implementations, with both ranges checked up front. The
// destination must already have its size, since nothing grows here. A failure on the way leaves
// earlier bytes copied; Reshape then throws the whole replacement away.
bool Buffer_Impl_Base::CopyRange(Buffer* owner, uint64_t sourcePosition, uint64_t length,
                                 BufferImplInterface* destination, uint64_t destinationPosition) {
    const uint64_t sourceSize = Size();
    const uint64_t destinationSize = destination->Size();
    if (sourcePosition > sourceSize || length > sourceSize - sourcePosition) return false;
    if (destinationPosition > destinationSize || length > destinationSize - destinationPosition)
        return false;
    for (uint64_t done = 0; done < length;) {
        Buffer::WriteDataAccessor target =
            destination->GetWriteAccessor(owner, destinationPosition + done, length - done, false);
        Buffer::ReadDataAccessor source =
            GetReadAccessor(owner, sourcePosition + done, length - done, false);
        if (target.IsEmpty() || source.IsEmpty()) return false;
        const uint64_t n = std::min({target.Length(), source.Length(), length - done});
        std::memmove(target.Data(), source.Data(), n);
        done += n;
    }
    return true;
}

uint64_t Buffer_Impl_Base::CopyOut(Buffer* owner, uint64_t position, void* destination,
                                   uint64_t length) {
    auto* target = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    // The second condition stops before position + done could wrap around to the start of the
    // content.
    while (done < length && position <= UINT64_MAX - done) {
        Buffer::ReadDataAccessor window =
            GetReadAccessor(owner, position + done, length - done, false);
        if (window.IsEmpty()) break;
        // A window may reach less far than asked, so the loop goes on from the bytes copied so
        // far. The result is a count, and a read past the end answers fewer bytes or 0.
        const uint64_t n = std::min(window.Length(), length - done);
        std::memcpy(target + done, window.Data(), n);
        done += n;
    }
    return done;
}

// Grows by at least half, so many small appends do not reallocate each time: from 100 bytes a need
// of 110 reserves 150, a need of 400 reserves 400. Shrinking finds the capacity sufficient and
// does nothing.
bool Buffer_Impl_Base::ReserveFor(Buffer* owner, uint64_t size) {
    const uint64_t capacity = Capacity();
    return capacity >= size || Reserve(owner, std::max(capacity + capacity / 2, size));
}

// Decides what a replacement takes over and how much room it gets. From 100 bytes with size 60,
// tight gives content 60 and room 60, loose gives 100 and 100; with size 150 both give content 100
// and room 150.
void Buffer_Impl_Base::PlanTake(const BufferImplInterface* source, uint64_t size, bool tight,
                                uint64_t& content, uint64_t& room) {
    content = tight ? std::min(source->Size(), size) : source->Size();
    room = tight ? size : std::max(size, content);
}

// Reserving the full room first lets the later growth find its space, and the content must have
// its size before CopyRange accepts the destination range.
bool Buffer_Impl_Base::CopyFrom(Buffer* owner, BufferImplInterface* source, uint64_t content,
                                uint64_t room) {
    return Reserve(owner, room) && Resize(owner, content) &&
           source->CopyRange(owner, 0, content, this, 0);
}

// Chooses by the total the buffer will hold, not by the part being added, so a small addition to a
// large buffer does not go to the heap. `kind` is the first kind to try. The block comes back with
// one reference for the caller but without memory, which Allocate has to supply; null is possible.
MemBlock* Buffer_Impl_Base::AllocateBlock(uint64_t, uint64_t total, int kind) {
    Manager* manager = MemManager::GetInstance();
    MemBlock* block = nullptr;
    // The comparison is strict: a total equal to the heap limit already gets virtual memory, while
    // Reshape still keeps that size in a single block.
    if (kind == kHeapBlock && total < manager->GetHeapLimit())
        block = new HeapBlock;
    else if (kind <= kVirtualMemoryBlock && total < manager->GetVirtualLimit())
        block = new VirtualMemBlock;
    else
        block = manager->AllocMapBlock();
    if (block) block->AddRef();
    return block;
}

// ---- simple implementation: one block ----

Buffer_Impl_Simple::Buffer_Impl_Simple(MemBlock* block) : block_(block) {
    if (block_) block_->AddRef();
}

Buffer_Impl_Simple::~Buffer_Impl_Simple() {
    if (block_) block_->Release(nullptr);
}

uint64_t Buffer_Impl_Simple::Size() const { return block_ ? block_->Size() : 0; }

uint64_t Buffer_Impl_Simple::Capacity() const { return block_ ? block_->Capacity() : 0; }

// Gives this implementation a block that no copy uses. If that fails, block_ still holds the
// shared block and the content is unchanged.
bool Buffer_Impl_Simple::MakeBlockPrivate(Buffer* owner) {
    if (!block_ || !block_->IsShared()) return true;
    MemBlock* copy = block_->Unshare(owner, this);
    if (!copy) return false;
    block_ = copy;
    return true;
}

bool Buffer_Impl_Simple::Resize(Buffer* owner, uint64_t size) {
    if (size == Size()) return true;
    // May allocate or replace the block, so block_ is looked at only afterwards.
    if (!ReserveFor(owner, size)) return false;
    if (!block_) return size == 0;
    // A block shared with a copy of the buffer must not change size under it.
    return MakeBlockPrivate(owner) && block_->SetSize(owner, size);
}

bool Buffer_Impl_Simple::Reserve(Buffer* owner, uint64_t capacity) {
    if (!block_) {
        if (capacity == 0) return true;
        MemBlock* block = AllocateBlock(capacity, capacity, kHeapBlock);
        if (!block) return false;
        // A single block has to hold everything, so one that supplies less than asked is given
        // back and the request fails.
        if (block->Allocate(capacity) < capacity) {
            block->Release(nullptr);
            return false;
        }
        block_ = block;
        return true;
    }
    // Comes before growing because a shared block also belongs to a copy, which must not see it
    // change.
    if (!MakeBlockPrivate(owner)) return false;
    return block_->Capacity() >= capacity || block_->Grow(owner, capacity);
}

bool Buffer_Impl_Simple::Clear() {
    if (block_) block_->Release(nullptr);
    block_ = nullptr;
    return true;
}

void Buffer_Impl_Simple::Compact(Buffer* owner) {
    if (!block_) return;
    // An empty block is dropped even when shared, since this gives up only one reference. A shared
    // block with content is left alone because another holder uses it too.
    if (block_->Size() == 0) {
        block_->Release(owner);
        block_ = nullptr;
    } else if (!block_->IsShared()) {
        block_->Compact(owner);
    }
}

std::vector<Buffer::ReadDataAccessor> Buffer_Impl_Simple::GetReadAccessors(Buffer* owner) {
    std::vector<Buffer::ReadDataAccessor> result;
    if (block_ && block_->Size())
        result.push_back(block_->GetReadAccessor(owner, 0, block_->Size()));
    return result;
}

Buffer::ReadDataAccessor Buffer_Impl_Simple::GetReadAccessor(Buffer* owner, uint64_t position,
                                                             uint64_t length, bool) {
    // Past the end there is no window, which is how callers that loop over windows learn to stop.
    // The direction is ignored: with a single block, a window from `position` serves both.
    if (!block_ || length == 0 || position >= block_->Size()) return {};
    return block_->GetReadAccessor(owner, position, length);
}

uint64_t Buffer_Impl_Simple::CopyOut(Buffer* owner, uint64_t position, void* destination,
                                     uint64_t length) {
    if (!block_ || length == 0 || position >= block_->Size()) return 0;
    // Position is below the size here, so the subtraction cannot wrap. With 10 bytes, a read of 8
    // at position 6 is cut to 4.
    const uint64_t n = std::min(length, block_->Size() - position);
    return CopyFromBlock(block_, owner, position, static_cast<uint8_t*>(destination), n);
}

std::vector<Buffer::WriteDataAccessor> Buffer_Impl_Simple::GetWriteAccessors(Buffer* owner) {
    std::vector<Buffer::WriteDataAccessor> result;
    if (block_ && block_->Size() && MakeBlockPrivate(owner))
        result.push_back(block_->GetWriteAccessor(owner, 0, block_->Size()));
    return result;
}

Buffer::WriteDataAccessor Buffer_Impl_Simple::GetWriteAccessor(Buffer* owner, uint64_t position,
                                                               uint64_t length, bool) {
    // The range is tested before the block is made private, so a request past the end causes no
    // copy.
    if (!block_ || length == 0 || position >= block_->Size() || !MakeBlockPrivate(owner)) return {};
    return block_->GetWriteAccessor(owner, position, length);
}

// The pointers are lent without a reference; TakeContent adds one for each block it keeps.
std::vector<MemBlock*> Buffer_Impl_Simple::Blocks() const {
    if (!block_) return {};
    return {block_};
}

// Picks the form for the size. Up to the heap limit a sole holder stays, and a shared one is
// replaced by a new holder of the same block. With a limit of 100, sizes 101 to 400 keep that
// block as the first of a list without copying; larger sizes let TakeContent decide between
// sharing and copying.
BufferImplInterface* Buffer_Impl_Simple::Reshape(Buffer* owner, uint64_t size, bool compact) {
    const uint64_t limit = HeapLimit();
    if (size <= limit) {
        if (refs_ == 1) return this;
        auto* replacement = new Buffer_Impl_Simple(block_);
        Release();
        return replacement;
    }
    auto* replacement = new Buffer_Impl_MultiBlock();
    if (size <= 4 * limit) {
        // A block with neither content nor capacity adds nothing to the list, and when compacting,
        // an empty one is dropped along with its spare capacity.
        const bool leaveBehind =
            !block_ || (block_->Size() == 0 && (block_->Capacity() == 0 || compact));
        if (!leaveBehind) replacement->AdoptFirstBlock(block_);
    } else if (!replacement->TakeContent(owner, this, size, compact)) {
        // The replacement is discarded and this implementation not released, so the buffer keeps
        // what it had.
        replacement->Release();
        return nullptr;
    }
    // Has to come last: it may delete this object, and the replacement must hold its own reference
    // to the block by then.
    Release();
    return replacement;
}

bool Buffer_Impl_Simple::TakeContent(Buffer* owner, BufferImplInterface* source, uint64_t size,
                                     bool tight) {
    Clear();
    uint64_t content = 0, room = 0;
    PlanTake(source, size, tight, content, room);
    return CopyFrom(owner, source, content, room);
}

// ---- multi-block implementation ----

Buffer_Impl_MultiBlock::~Buffer_Impl_MultiBlock() { Clear(); }

void Buffer_Impl_MultiBlock::AdoptFirstBlock(MemBlock* block) {
    // The block ends and addresses cached by MapBlocks hold only while blocks and sizes stay the
    // same. Methods that alter them open a LayoutChange first, and a new one must do so too.
    const LayoutChange change(this);
    block->AddRef();
    blocks_.insert(blocks_.begin(), block);
}

uint64_t Buffer_Impl_MultiBlock::Size() const {
    uint64_t size = 0;
    for (const MemBlock* block : blocks_) size += block->Size();
    return size;
}

// Gives the index of the last block with bytes, or 0 when there is none, so the result need not be
// a valid index of an empty list.
size_t Buffer_Impl_MultiBlock::LastFilled() const {
    size_t last = 0;
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i]->Size()) last = i;
    return last;
}

// Spare room ahead of the last filled block does not count, since using it would shift the bytes
// behind it. Blocks of size/capacity 10/16, 6/16 and 0/16 give 10 + 16 + 16 = 42.
uint64_t Buffer_Impl_MultiBlock::Capacity() const {
    const size_t last = LastFilled();
    uint64_t capacity = 0;
    for (size_t i = 0; i < blocks_.size(); ++i)
        capacity += i < last ? blocks_[i]->Size() : blocks_[i]->Capacity();
    return capacity;
}

void Buffer_Impl_MultiBlock::MapBlocks() const {
    ends_.resize(blocks_.size());
    bases_.resize(blocks_.size());
    uint64_t end = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        MemBlock* block = blocks_[i];
        // Running totals: sizes 10, 6 and 0 give the ends 10, 16 and 16, so an empty block repeats
        // the end before it.
        ends_[i] = end += block->Size();
        bases_[i] = block->Kind() == kMappedBlock ? nullptr : block->Data(true);
    }
    // The slots point into the blocks as they were, so the view is emptied and the lookups are
    // counted from zero again.
    slotView_ = {};
    locatesSinceMap_ = 0;
    endsValid_ = true;
}

// Finds the block and the offset in it for a position, mapping the blocks first if needed. With
// ends 10, 16 and 16, position 12 gives index 1 and offset 2; position 16 lies past the content
// and gives false.
inline bool Buffer_Impl_MultiBlock::Locate(uint64_t position, size_t& index,
                                           uint64_t& offset) const {
    if (!endsValid_) MapBlocks();
    // The first block ending past the position (empty blocks end where the one before does),
    // bisected with conditional moves: random positions would mispredict most branches.
    if (ends_.empty()) return false;
    const uint64_t* first = ends_.data();
    for (size_t count = ends_.size(); count > 1;) {
        const size_t half = count / 2;
        first = first[half] <= position ? first + half : first;
        count -= half;
    }
    // The halving stops at one candidate without having tested the first end, so this last step
    // moves past it when needed. It can land one behind the list, which means the position is
    // beyond the content.
    first += *first <= position;
    index = static_cast<size_t>(first - ends_.data());
    if (index == ends_.size()) return false;
    offset = position - (index ? ends_[index - 1] : 0);
    return true;
}

uint64_t Buffer_Impl_MultiBlock::CopyOut(Buffer* owner, uint64_t position, void* destination,
                                         uint64_t length) {
    if (length == 0) return 0;
    auto* target = static_cast<uint8_t*>(destination);
    // Short reads that the slots hold were served by Buffer::Read before the call.
    size_t index = 0;
    uint64_t offset = 0;
    if (!Locate(position, index, offset)) return 0;
    // Once the lookups since the last change have paid for it, the slots for short reads are
    // mapped.
    if (!slotView_.slots && ends_.back() != 0 &&
        ++locatesSinceMap_ > (ends_.back() >> SlotView::kShift) / 16) {
        // For content of 3200 slots this happens at the 201st lookup, and for fewer than 16 slots
        // at the first.
        MapSlots(ends_, bases_, slotBases_, SlotView::kShift);
        // The view points into slotBases_, so it must be reset whenever that vector or the blocks
        // change.
        slotView_ = {slotBases_.data(), ends_.back()};
    }
    if (bases_[index] && length <= ends_[index] - position) {  // within one block, the usual case
        CopyBytes(target, bases_[index] + offset, length);
        return length;
    }
    uint64_t done = 0;
    // Only the first block is entered at an offset; later ones start at 0. With blocks of 10 and 6
    // bytes, 8 bytes from position 7 come as 3 and 5.
    for (; index < blocks_.size() && done < length; ++index, offset = 0) {
        const uint64_t size = ends_[index] - (index ? ends_[index - 1] : 0);
        const uint64_t n = std::min(size - offset, length - done);
        if (n == 0) continue;
        if (bases_[index]) {
            CopyBytes(target + done, bases_[index] + offset, n);
            done += n;
            continue;
        }
        const uint64_t got = CopyFromBlock(blocks_[index], owner, offset, target + done, n);
        done += got;
        // Going on after a short copy would put the next block's bytes at the wrong place in the
        // target, so the count ends here.
        if (got < n) break;
    }
    return done;
}

// Replaces a shared block by its private copy, which may consist of several pieces. Later indexes
// then shift, so a caller must locate its position or make its plan anew. With no pieces the list
// stays as it was.
bool Buffer_Impl_MultiBlock::MakeBlockPrivate(Buffer* owner, size_t index) {
    MemBlock* block = blocks_[index];
    // A block of this buffer alone stays as it is, and so does the layout.
    if (!block->IsShared()) return true;
    const LayoutChange change(this);
    std::vector<MemBlock*> pieces = block->UnshareToBlocks(owner, this);
    if (pieces.empty()) return false;
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(index));
    blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(index), pieces.begin(), pieces.end());
    return true;
}

bool Buffer_Impl_MultiBlock::Resize(Buffer* owner, uint64_t size) {
    return ResizeBlocks(owner, size, true);
}

bool Buffer_Impl_MultiBlock::ResizeForOverwrite(Buffer* owner, uint64_t size) {
    // The added bytes have no defined content until they are written, so this suits only a caller
    // that fills them all, as Write does when it leaves no gap.
    return ResizeBlocks(owner, size, false);
}

// Plans the size of every block, makes those that change private, then applies the plan. No size
// is set before all the private copies exist, so a failed copy leaves the content as it was.
bool Buffer_Impl_MultiBlock::ResizeBlocks(Buffer* owner, uint64_t size, bool clearAdded) {
    const LayoutChange change(this);
    if (size == Size()) return true;
    if (!ReserveFor(owner, size)) return false;
    // Blocks before the last one holding bytes keep their content; from there on they fill up.
    const size_t last = LastFilled();
    std::vector<uint64_t> wanted(blocks_.size());
    uint64_t left = size;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const uint64_t limit = i < last ? blocks_[i]->Size() : blocks_[i]->Capacity();
        // With blocks of size/capacity 10/16, 6/16 and 0/16, size 30 plans 10, 16 and 4, while
        // size 12 plans 10, 2 and 0.
        wanted[i] = std::min(left, limit);
        left -= wanted[i];
    }
    if (left) return false;
    // Copies keep their block's capacity, so the plan still holds once they are private. A copy
    // spread over mapped chunks changes the layout: plan again.
    for (size_t i = 0; i < blocks_.size(); ++i) {
        // Blocks that keep their size may stay shared; only those about to change need a private
        // copy.
        if (wanted[i] == blocks_[i]->Size() || !blocks_[i]->IsShared()) continue;
        if (MemBlock* copy = blocks_[i]->Unshare(owner, this)) {
            blocks_[i] = copy;
            continue;
        }
        return MakeBlockPrivate(owner, i) && ResizeBlocks(owner, size, clearAdded);
    }
    for (size_t i = 0; i < blocks_.size(); ++i) {
        MemBlock* block = blocks_[i];
        if (wanted[i] == block->Size()) continue;
        // Only growth can skip clearing; a block that shrinks goes through SetSize either way.
        const bool set = clearAdded || wanted[i] < block->Size()
                             ? block->SetSize(owner, wanted[i])
                             : block->SetSizeUncleared(owner, wanted[i]);
        if (!set) return false;
    }
    return true;
}

// Extends the last block where it lies if it is a private heap block with room to grow, and
// otherwise appends blocks until the shortfall is covered. On failure, blocks already appended
// stay as spare capacity.
bool Buffer_Impl_MultiBlock::Reserve(Buffer* owner, uint64_t capacity) {
    const LayoutChange change(this);
    const uint64_t present = Capacity();
    if (present >= capacity) return true;
    uint64_t missing = capacity - present;
    if (!blocks_.empty()) {
        MemBlock* last = blocks_.back();
        // Adds the shortfall of the whole list to this one block: with 42 present, 60 wanted and a
        // last block of 16, it has to grow to 34.
        const uint64_t grown = last->Capacity() + missing;
        if (last->Kind() == kHeapBlock && !last->IsShared() && last->CanGrowTo(grown) &&
            last->Grow(owner, grown))
            return true;
    }
    const uint64_t total = std::max(Size(), capacity);
    while (missing > 0) {
        MemBlock* block = AllocateBlock(missing, total, kHeapBlock);
        uint64_t got = block ? block->Allocate(missing) : 0;
        if (got == 0) {
            // Out of heap and address space: fall back to a mapped chunk.
            if (block) block->Release(nullptr);
            // The limit is tested before the first chunk is requested, so a hopeless size fails at
            // once.
            block = missing <= MappedMemoryLimit() ? AllocateBlock(missing, total, kMappedBlock)
                                                   : nullptr;
            got = block ? block->Allocate(missing) : 0;
            if (got == 0) {
                if (block) block->Release(nullptr);
                return false;
            }
        }
        blocks_.push_back(block);
        // A block may supply less than asked, which takes another round, or more, where the
        // minimum keeps the unsigned count from wrapping.
        missing -= std::min(got, missing);
    }
    return true;
}

bool Buffer_Impl_MultiBlock::Clear() {
    const LayoutChange change(this);
    for (MemBlock* block : blocks_) block->Release(nullptr);
    blocks_.clear();
    return true;
}

// Drops empty blocks, and with them their spare capacity, and compacts the private ones. Shared
// blocks are kept as they are, since a copy of the buffer relies on them.
void Buffer_Impl_MultiBlock::Compact(Buffer* owner) {
    const LayoutChange change(this);
    std::vector<MemBlock*> kept;
    for (MemBlock* block : blocks_) {
        if (block->Size() == 0) {
            block->Release(owner);
            continue;
        }
        if (!block->IsShared()) block->Compact(owner);
        kept.push_back(block);
    }
    blocks_ = std::move(kept);
}

std::vector<Buffer::ReadDataAccessor> Buffer_Impl_MultiBlock::GetReadAccessors(Buffer* owner) {
    std::vector<Buffer::ReadDataAccessor> result;
    for (MemBlock* block : blocks_)
        if (block->Size()) result.push_back(block->GetReadAccessor(owner, 0, block->Size()));
    return result;
}

// Answers the part of the range that lies in one block: the block of the first byte, or when going
// backward that of the last. The caller repeats the request for the rest.
Buffer::ReadDataAccessor Buffer_Impl_MultiBlock::GetReadAccessor(Buffer* owner, uint64_t position,
                                                                 uint64_t length, bool backward) {
    if (length == 0) return {};
    size_t index = 0;
    uint64_t offset = 0;
    if (!backward) {
        if (!Locate(position, index, offset)) return {};
        return blocks_[index]->GetReadAccessor(owner, offset, length);
    }
    if (position > UINT64_MAX - (length - 1) || !Locate(position + length - 1, index, offset))
        return {};
    // The window reaches back to the block's start at most: for 8 bytes ending at offset 3 it
    // starts at 0 and holds 4, for 4 bytes ending at offset 9 it starts at 6 and holds all 4.
    const uint64_t start = offset >= length - 1 ? offset - (length - 1) : 0;
    return blocks_[index]->GetReadAccessor(owner, start, offset - start + 1);
}

std::vector<Buffer::WriteDataAccessor> Buffer_Impl_MultiBlock::GetWriteAccessors(Buffer* owner) {
    std::vector<Buffer::WriteDataAccessor> result;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        // If the block turns into several pieces, the first now stands at i and the loop visits
        // the others in turn. One failure gives up all windows, so no caller gets a partial set.
        if (!MakeBlockPrivate(owner, i)) return {};
        if (blocks_[i]->Size())
            result.push_back(blocks_[i]->GetWriteAccessor(owner, 0, blocks_[i]->Size()));
    }
    return result;
}

Buffer::WriteDataAccessor Buffer_Impl_MultiBlock::GetWriteAccessor(Buffer* owner, uint64_t position,
                                                                   uint64_t length, bool backward) {
    if (length == 0) return {};
    // This sum may wrap around, but the next line rejects that case before the value is used.
    const uint64_t target = backward ? position + length - 1 : position;
    if (backward && position > UINT64_MAX - (length - 1)) return {};
    size_t index = 0;
    uint64_t offset = 0;
    if (!Locate(target, index, offset)) return {};
    if (blocks_[index]->IsShared()) {
        // The position is located again because the private pieces can have other borders than the
        // block they replace.
        if (!MakeBlockPrivate(owner, index) || !Locate(target, index, offset)) return {};
    }
    if (!backward) return blocks_[index]->GetWriteAccessor(owner, offset, length);
    const uint64_t start = offset >= length - 1 ? offset - (length - 1) : 0;
    return blocks_[index]->GetWriteAccessor(owner, start, offset - start + 1);
}

// Returns to a single block only when compacting to a size within the heap limit, so a size that
// moves back and forth around the limit does not switch forms each time. A list shared with
// another buffer is always replaced.
BufferImplInterface* Buffer_Impl_MultiBlock::Reshape(Buffer* owner, uint64_t size, bool compact) {
    const bool multiSized = size > HeapLimit() || !compact;
    if (refs_ == 1 && multiSized) return this;
    BufferImplInterface* replacement =
        multiSized ? static_cast<BufferImplInterface*>(new Buffer_Impl_MultiBlock())
                   : new Buffer_Impl_Simple();
    if (!replacement->TakeContent(owner, this, size, compact)) {
        replacement->Release();
        return nullptr;
    }
    Release();
    return replacement;
}

bool Buffer_Impl_MultiBlock::HasBlockKind(int kind) const {
    return std::any_of(blocks_.begin(), blocks_.end(),
                       [kind](const MemBlock* block) { return block->Kind() == kind; });
}

// Takes over the source's blocks by reference, or copies the content into new blocks when the room
// exceeds the heap limit and the source has a heap block. Sharing sets no extra room aside; the
// caller's later Resize or Reserve does that.
bool Buffer_Impl_MultiBlock::TakeContent(Buffer* owner, BufferImplInterface* source, uint64_t size,
                                         bool tight) {
    const LayoutChange change(this);
    Clear();
    uint64_t content = 0, room = 0;
    PlanTake(source, size, tight, content, room);
    if (room <= HeapLimit() || !source->HasBlockKind(kHeapBlock)) {
        for (MemBlock* block : source->Blocks()) {
            block->AddRef();
            blocks_.push_back(block);
        }
        // Shared blocks bring all their bytes. If a tight plan wants fewer, Resize trims them and
        // first makes each block it changes private, so the source keeps its content.
        return Size() <= content || Resize(owner, content);
    }
    return CopyFrom(owner, source, content, room);
}

}  // namespace WexoUtils::Memory
