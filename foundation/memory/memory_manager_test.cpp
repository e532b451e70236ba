/*
 * Tests the memory manager and its block kinds through their calls: fixed figures, the sharing of
 * mappings between map blocks, size rounding, zero filling, access views and copying on demand.
 * The manager is one shared instance, so tests of mapping counts compare against a baseline taken
 * at their start. Blocks are reference counted, and the tests that create them with new or from
 * the manager pair AddRef with Release. A map block left unreleased would keep its mapping open
 * and disturb the counts and chunk numbers that other tests expect.
 */
#include "foundation/memory/memory_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace WexoUtils::Memory;

namespace {

MemManager* TheManager() { return static_cast<MemManager*>(MemManager::GetInstance()); }

// Stops at the first failed allocation, so the result can be shorter than `count`. Each block in
// it carries one reference that the caller must give up, normally through ReleaseAll.
std::vector<MemBlock*> MapBlocks(size_t count) {
    std::vector<MemBlock*> blocks;
    for (size_t i = 0; i < count; ++i) {
        MemBlock* block = TheManager()->AllocMapBlock();
        if (!block) break;
        block->AddRef();
        blocks.push_back(block);
    }
    return blocks;
}

void ReleaseAll(std::vector<MemBlock*>& blocks) {
    for (MemBlock* block : blocks) block->Release(nullptr);
    blocks.clear();
}

}  // namespace

TEST(MemManager, Figures) {
    EXPECT_EQ(MemManager::GetInstance(), MemManager::GetInstance());
    EXPECT_EQ(TheManager()->GetHeapLimit(), 32768u);
    EXPECT_EQ(TheManager()->GetVirtualLimit(), UINT64_MAX);
    EXPECT_EQ(TheManager()->GetGranularity(), 65536u);
    EXPECT_EQ(TheManager()->GetChunkSize(), 1048576u);
    EXPECT_EQ(TheManager()->GetMappingSize(), 64u * 1048576u);
    EXPECT_GT(TheManager()->GetPageSize(), 0u);
}

// A 64 MiB mapping holds 64 chunks of 1 MiB, so block 64 needs a second mapping. Block i landing
// in chunk i, and the count rising by exactly two, both rely on no earlier mapping having a free
// chunk when the test starts.
TEST(MemManager, SixtyFifthChunkOpensSecondMappingAndLastReleaseClosesIt) {
    for (bool fileBacked : {false, true}) {
        // The switch outlives the loop, so it is turned off again after it to leave later tests
        // with the default backing.
        Testing::ForceFileBackedMappings(fileBacked);
        const size_t baseline = TheManager()->GetMappingCount();
        std::vector<MemBlock*> blocks = MapBlocks(65);
        ASSERT_EQ(blocks.size(), 65u);
        auto* first = static_cast<FileMapBlock*>(blocks[0]);
        for (int i = 0; i < 64; ++i) {
            auto* block = static_cast<FileMapBlock*>(blocks[i]);
            EXPECT_EQ(block->Record(), first->Record());
            EXPECT_EQ(block->Chunk(), i);
        }
        EXPECT_NE(static_cast<FileMapBlock*>(blocks[64])->Record(), first->Record());
        EXPECT_EQ(TheManager()->GetMappingCount(), baseline + 2);
        EXPECT_EQ(first->Record()->tempFile, fileBacked);

        // This block is the only user of the second mapping, so its release must close that
        // mapping at once and take the count from baseline + 2 to baseline + 1.
        blocks[64]->Release(nullptr);
        blocks.pop_back();
        EXPECT_EQ(TheManager()->GetMappingCount(), baseline + 1);

        // A returned chunk is handed out again, cleared. (With the second mapping gone the
        // first is the only one with a free chunk: the registry is ordered by address.)
        ASSERT_TRUE(blocks[3]->SetSize(nullptr, 10));
        // Dirties the chunk first; without this, the zero expected after reuse could come from a
        // chunk that was never written.
        std::memset(blocks[3]->Data(false), 0xAB, 10);
        blocks[3]->Release(nullptr);
        MemBlock* again = TheManager()->AllocMapBlock();
        again->AddRef();
        EXPECT_EQ(static_cast<FileMapBlock*>(again)->Record(), first->Record());
        EXPECT_EQ(static_cast<FileMapBlock*>(again)->Chunk(), 3);
        ASSERT_TRUE(again->SetSize(nullptr, 10));
        EXPECT_EQ(again->Data(true)[0], 0);
        // The old pointer in this slot was already released. Replacing it lets ReleaseAll drop
        // exactly one reference for each chunk still held.
        blocks[3] = again;

        ReleaseAll(blocks);
        EXPECT_EQ(TheManager()->GetMappingCount(), baseline);
    }
    Testing::ForceFileBackedMappings(false);
}

// Together the threads hold up to 80 chunks, more than the 64 of one mapping, so mappings can open
// and close while the other thread allocates. The count is read only after both joins, when every
// chunk has been given back.
TEST(MemManager, ThreadsReturnChunksAtOnce) {
    const size_t baseline = TheManager()->GetMappingCount();
    auto work = [] {
        for (int round = 0; round < 20; ++round) {
            std::vector<MemBlock*> blocks = MapBlocks(40);
            EXPECT_EQ(blocks.size(), 40u);
            ReleaseAll(blocks);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(TheManager()->GetMappingCount(), baseline);
}

// A record built on the stack was never registered with the manager, so the answer must be false.
TEST(MemManager, ReleaseMappingOnlyKnowsRegisteredRecords) {
    MappingRecord stranger;
    EXPECT_FALSE(TheManager()->ReleaseMapping(&stranger));
}

TEST(MemBlock, VirtualBlockCommitsWholeGranules) {
    struct Case {
        // Capacity is the request rounded up to 65536-byte granules: 65537 needs two, or 131072,
        // and 6 MiB + 1 needs one granule beyond 6 MiB.
        uint64_t asked, capacity;
    } cases[] = {{1, 65536}, {65536, 65536}, {65537, 131072}, {(6 << 20) + 1, (6 << 20) + 65536}};
    for (const auto& c : cases) {
        auto* block = new VirtualMemBlock;
        block->AddRef();
        ASSERT_EQ(block->Allocate(c.asked), c.capacity);
        // every byte of the capacity is there to write, also where large regions are placed for
        // huge pages
        uint8_t* data = block->Data(false);
        data[0] = 1;
        data[c.capacity - 1] = 2;
        EXPECT_EQ(data[0] + data[c.capacity - 1], 3) << c.asked;
        // Capacity is fixed once allocated: growing to exactly that size succeeds, while one byte
        // more is refused.
        EXPECT_FALSE(block->CanGrowTo(c.capacity + 1));
        EXPECT_FALSE(block->Grow(nullptr, c.capacity + 1));
        EXPECT_TRUE(block->Grow(nullptr, c.capacity));
        block->Release(nullptr);
    }
}

// UINT64_MAX cannot be rounded up to a granule without wrapping; the other two sizes round without
// wrapping but are far beyond any address space. A refused block has no data, yet its reference
// must still be released.
TEST(MemBlock, VirtualBlockRefusesMoreThanAddressSpaceHolds) {
    for (const uint64_t asked : {UINT64_MAX, UINT64_MAX - (uint64_t{1} << 20), uint64_t{1} << 62}) {
        auto* block = new VirtualMemBlock;
        block->AddRef();
        EXPECT_EQ(block->Allocate(asked), 0u) << asked;
        EXPECT_EQ(block->Data(false), nullptr) << asked;
        block->Release(nullptr);
    }
}

TEST(MemBlock, ResizeAddsZeroBytes) {
    std::vector<MemBlock*> blocks = {new HeapBlock, new VirtualMemBlock,
                                     TheManager()->AllocMapBlock()};
    for (MemBlock* block : blocks) {
        block->AddRef();
        ASSERT_GE(block->Allocate(100), 100u);
        ASSERT_TRUE(block->SetSize(nullptr, 100));
        std::memset(block->Data(false), 0xFF, 100);
        // Shrinking to 10 leaves old 0xFF bytes behind the end. Growing to 60 must clear bytes 10
        // to 59, while byte 9, which was kept throughout, stays 0xFF.
        ASSERT_TRUE(block->SetSize(nullptr, 10));
        ASSERT_TRUE(block->SetSize(nullptr, 60));
        const uint8_t* data = block->Data(true);
        for (int i = 10; i < 60; ++i) ASSERT_EQ(data[i], 0) << block->Kind() << " at " << i;
        EXPECT_EQ(data[9], 0xFF);
        EXPECT_FALSE(block->SetSize(nullptr, block->Capacity() + 1));
    }
    for (MemBlock* block : blocks) block->Release(nullptr);
}

TEST(MemBlock, HeapBlockGrowsOnlyBelowTheHeapLimit) {
    HeapBlock block;
    // The limit itself is excluded: 32767 is accepted and 32768, the value of GetHeapLimit, is
    // not.
    EXPECT_TRUE(block.CanGrowTo(32767));
    EXPECT_FALSE(block.CanGrowTo(32768));
}

TEST(MemBlock, WriteAccessRemapsReadOnlyViewAndRepointsReaders) {
    std::vector<MemBlock*> blocks = MapBlocks(1);
    auto* block = static_cast<FileMapBlock*>(blocks.at(0));
    ASSERT_TRUE(block->SetSize(nullptr, 4096));
    { Buffer::ReadDataAccessor unused = block->GetReadAccessor(nullptr, 0, 1); }
    EXPECT_FALSE(block->IsViewMapped());  // the last accessor took the view with it

    Buffer::ReadDataAccessor reader = block->GetReadAccessor(nullptr, 100, 50);
    ASSERT_FALSE(reader.IsEmpty());
    EXPECT_TRUE(block->IsViewReadOnly());
    const uint8_t* before = reader.Data();

    // Asking for write access while a read-only view is in use replaces that view. The reader
    // follows to the new address, so a raw pointer taken earlier, such as `before`, must not be
    // used afterwards.
    Buffer::WriteDataAccessor writer = block->GetWriteAccessor(nullptr, 100, 10);
    ASSERT_FALSE(writer.IsEmpty());
    EXPECT_FALSE(block->IsViewReadOnly());
    EXPECT_NE(reader.Data(), before);
    EXPECT_EQ(reader.Data(), writer.Data());
    writer.Data()[0] = 0x42;
    EXPECT_EQ(reader.Data()[0], 0x42);
    EXPECT_EQ(reader.Length(), 50u);
    // This gives up the only reference the test holds; accessors still in scope must then turn
    // empty rather than point at unmapped memory.
    ReleaseAll(blocks);
    EXPECT_TRUE(reader.IsEmpty());
    EXPECT_TRUE(writer.IsEmpty());
}

TEST(MemBlock, UnshareCopiesOnlyWhenShared) {
    auto* block = new HeapBlock;
    block->AddRef();
    ASSERT_EQ(block->Allocate(64), 64u);
    ASSERT_TRUE(block->SetSize(nullptr, 64));
    std::memset(block->Data(false), 7, 64);
    Buffer_Impl_Simple impl;
    EXPECT_EQ(block->Unshare(nullptr, &impl), block);
    // The second reference makes the block shared, so Unshare now returns a copy. It also gives up
    // one reference to the original, and the copy arrives with one of its own, which is why each
    // is released once below.
    block->AddRef();
    MemBlock* copy = block->Unshare(nullptr, &impl);
    ASSERT_NE(copy, block);
    EXPECT_FALSE(block->IsShared());
    EXPECT_EQ(copy->Size(), 64u);
    EXPECT_EQ(std::memcmp(copy->Data(true), block->Data(true), 64), 0);
    copy->Release(nullptr);
    block->Release(nullptr);
}
