/*
 * Checks the byte buffer against plain vectors, both through long random runs and through small
 * cases at its limits. A randomized model applies the same operation to a buffer and to a vector,
 * then compares all slots by short reads, a whole read and a random read. The fixed cases build
 * their content from one byte pattern and look behind the buffer at its implementation and blocks,
 * to see which blocks are shared, kept or replaced. Cases that make allocation fail go through
 * process-wide test hooks, so they hold a guard object that resets those hooks however the test
 * ends.
 */
#include "foundation/memory/buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "foundation/memory/memory_manager.h"

using namespace WexoUtils::Memory;

namespace {

using Bytes = std::vector<uint8_t>;

// The i >> 9 term breaks the 256-byte period of i * 7: bytes 0 and 256 both equal the seed, but
// byte 512 is seed + 1. Data that lands 64 KiB from its place is therefore off by 128 in each byte
// instead of looking right.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return bytes;
}

// Taking a const reference selects the const Read, not the inline overload that tries the slots
// for short reads. Since a count is passed, Read reports success even for a short read, so the
// count has to be compared as well.
Bytes Content(const Buffer& buffer) {
    Bytes bytes(buffer.Size());
    uint64_t read = 0;
    EXPECT_TRUE(buffer.Read(bytes.data(), bytes.size(), &read, 0));
    EXPECT_EQ(read, bytes.size());
    return bytes;
}

// Fills a buffer the way a stream appends to it.
Buffer Appended(size_t size, size_t step, uint8_t seed) {
    Buffer buffer;
    Bytes bytes = Pattern(size, seed);
    // Each write starts exactly at the current end, so each one grows the buffer and leaves no
    // gap. The last piece may be short: 300000 bytes in steps of 65536 make four full writes and
    // one of 37856. A step of 0 would never finish.
    for (size_t at = 0; at < size; at += step)
        EXPECT_TRUE(buffer.Write(bytes.data() + at, std::min(step, size - at), nullptr, at, true));
    return buffer;
}

bool IsSimple(const Buffer& buffer) {
    return dynamic_cast<Buffer_Impl_Simple*>(buffer.Impl()) != nullptr;
}

// Restores the hooks in its destructor because a failing ASSERT returns from the function at once;
// without it the refusal would leak into the tests that run afterwards.
struct ScopedHook {
    ~ScopedHook() {
        Testing::FailAllocationsAfter(-1);
        Testing::RefuseVirtualMemory(false);
    }
};

// Random writes, inserts, moves, resizes and copy-then-write sequences, checked against vectors.
void RunModel(uint32_t seed, bool refuseVirtual) {
    ScopedHook restore;
    Testing::RefuseVirtualMemory(refuseVirtual);
    std::mt19937 random(seed);
    // Uniform in [0, n). For n = 0 it answers 0, since n - 1 would wrap around to the largest
    // 64-bit value.
    auto below = [&](uint64_t n) {
        return n ? std::uniform_int_distribution<uint64_t>(0, n - 1)(random) : 0;
    };
    // Lengths from a few bytes to past the multi-block limit, so every size class is crossed.
    auto length = [&]() -> uint64_t {
        switch (below(4)) {
            case 0:
                return below(64);
            case 1:
                return below(4096);
            case 2:
                return below(40000);
            default:
                return below(200000);
        }
    };
    constexpr int kSlots = 3;
    Buffer buffers[kSlots];
    Bytes models[kSlots];
    for (int step = 0; step < 250; ++step) {
        const int slot = static_cast<int>(below(kSlots));
        Buffer& buffer = buffers[slot];
        Bytes& model = models[slot];
        const uint64_t size = model.size();
        const uint64_t op = below(8);
        // The generator is seeded, so seed and step together are enough to replay a failing
        // sequence.
        SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step << " op " << op);
        bool ok = true;
        // The outcome is worked out on a copy, which replaces the model only when the operation
        // succeeds. After a refused growth the old model stays, and the comparison below then
        // proves that the buffer kept its content.
        Bytes expected = model;
        if (op == 0 || op == 1) {  // write, sometimes past the end
            const uint64_t position = below(size + 100);
            Bytes data = Pattern(length(), static_cast<uint8_t>(step));
            ok = buffer.Write(data.data(), data.size(), nullptr, position, true);
            // An empty write must not grow the buffer, even when its position lies past the end,
            // so the model is left alone for it.
            if (!data.empty()) {
                // The max keeps the size for writes that end inside. With size 10, three bytes at
                // position 50 give size 53, and bytes 10 to 49 must read as zero.
                expected.resize(std::max<uint64_t>(size, position + data.size()), 0);
                std::copy(data.begin(), data.end(), expected.begin() + position);
            }
        } else if (op == 2) {  // write without growth, counting what fitted
            const uint64_t position = below(size + 10);
            Bytes data = Pattern(length(), static_cast<uint8_t>(step + 1));
            uint64_t written = 0;
            ok = buffer.Write(data.data(), data.size(), &written, position, false);
            // Testing the position first keeps size - position from wrapping. With size 100,
            // twenty bytes at 95 leave room for 5.
            const uint64_t fits =
                position < size ? std::min<uint64_t>(data.size(), size - position) : 0;
            if (ok) {
                EXPECT_EQ(written, data.empty() ? 0 : fits);
            }
            if (fits) std::copy(data.begin(), data.begin() + fits, expected.begin() + position);
        } else if (op == 3) {  // insert: the gap keeps whatever the move left there
            const uint64_t position = below(size + 1);
            const uint64_t count = length();
            ok = buffer.Insert(position, count);
            // The order matters: grow with zeros first, then shift the tail, so the gap shows old
            // bytes and, past the old end, zeros. Inserting 20 at 3 into 10 bytes leaves old bytes
            // at 3 to 9 and zeros at 10 to 22.
            expected.resize(size + count, 0);
            if (size > position)
                std::memmove(expected.data() + position + count, expected.data() + position,
                             size - position);
        } else if (op == 4) {  // move within the buffer, overlapping or not
            const uint64_t from = below(size + 1);
            const uint64_t count = below(size - from + 1);
            // Both ranges stay inside the content, so the move is expected to succeed. With size
            // 10 and from = 4, count is at most 6, and a count of 6 allows targets 0 to 4.
            const uint64_t to = below(size - count + 1);
            ok = buffer.Move(from, count, to);
            if (count) std::memmove(expected.data() + to, expected.data() + from, count);
        } else if (op == 5) {  // resize up or down
            const uint64_t pick = below(3);
            const uint64_t newSize = pick == 0   ? below(1000)
                                     : pick == 1 ? below(size + 1)
                                                 : size + length();
            ok = buffer.Resize(newSize);
            // Growing after a shrink must give zeros, so bytes that were cut off earlier may not
            // show up again.
            expected.resize(newSize, 0);
        } else if (op == 6) {  // copy into another slot; the next writes must stay apart
            // Adds 1 or 2 modulo 3, so the target is never the slot itself: slot 2 copies into 0
            // or 1.
            const int other = static_cast<int>((slot + 1 + below(kSlots - 1)) % kSlots);
            buffers[other] = buffer;
            models[other] = model;
        } else {  // compaction or making unique changes no content
            // Compact returns nothing, so the comma expression supplies true for it.
            ok = below(2) ? (buffer.Compact(), true) : buffer.MakeUnique();
        }
        if (ok) {
            model = expected;
        } else {
            EXPECT_TRUE(refuseVirtual) << "only a refused allocation may fail";
        }
        // All slots are checked after each step, not just the changed one, because a write that
        // reaches a shared block would show up in another slot.
        for (int i = 0; i < kSlots; ++i) {
            ASSERT_EQ(buffers[i].Size(), models[i].size()) << "slot " << i;
            // short reads without a count, the road small random reads take, straight after the
            // change
            for (int k = 0; k < 8; ++k) {
                // One to 16 bytes is the range the inline Read tries in the slots. The buffers
                // here are not const, so this overload is the one called.
                const uint64_t n = 1 + below(16);
                if (n > models[i].size()) break;
                const uint64_t p = below(models[i].size() - n + 1);
                uint8_t bytes[16];
                ASSERT_TRUE(buffers[i].Read(bytes, n, nullptr, p)) << "slot " << i;
                ASSERT_TRUE(
                    std::equal(bytes, bytes + n, models[i].begin() + static_cast<ptrdiff_t>(p)))
                    << "slot " << i << " short read of " << n << " at " << p;
            }
            ASSERT_TRUE(Content(buffers[i]) == models[i]) << "slot " << i;
            // a read from a random place, within a block, across blocks or past the end
            const uint64_t at = below(models[i].size() + 10), want = length();
            Bytes part(want);
            uint64_t got = 0;
            ASSERT_TRUE(buffers[i].Read(part.data(), want, &got, at)) << "slot " << i;
            const uint64_t fits = at < models[i].size() ? std::min(want, models[i].size() - at) : 0;
            ASSERT_EQ(got, fits) << "slot " << i << " read at " << at;
            if (got) {
                ASSERT_TRUE(std::equal(part.begin(), part.begin() + static_cast<ptrdiff_t>(got),
                                       models[i].begin() + static_cast<ptrdiff_t>(at)))
                    << "slot " << i << " read at " << at;
            }
        }
    }
}

}  // namespace

TEST(BufferModel, MatchesVectorModel) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) RunModel(seed, false);
}

// With virtual memory refused an operation may fail, but a failed one must leave the content as it
// was; the model tolerates failures only in this mode.
TEST(BufferModel, MatchesVectorModelOnMappedChunks) {
    for (uint32_t seed : {5u, 6u}) RunModel(seed, true);
}

// The cases sit on both sides of each limit. At exactly 32768 bytes the buffer still has the
// simple implementation, but its single block is no longer a heap block; one byte more makes it
// multi-block.
TEST(Buffer, SizeClasses) {
    struct Case {
        size_t size;
        bool simple;
        bool heap;
    } cases[] = {{10, true, true},      {32767, true, true},    {32768, true, false},
                 {32769, false, false}, {131072, false, false}, {131073, false, false}};
    for (const auto& c : cases) {
        Buffer buffer;
        Bytes bytes = Pattern(c.size, 3);
        ASSERT_TRUE(buffer.Write(bytes.data(), bytes.size(), nullptr, 0, true));
        EXPECT_EQ(IsSimple(buffer), c.simple) << c.size;
        EXPECT_EQ(buffer.Impl()->Blocks().at(0)->Kind() == kHeapBlock, c.heap) << c.size;
        EXPECT_EQ(Content(buffer), bytes) << c.size;
    }
}

TEST(Buffer, GrowingKeepsContentAcrossLimits) {
    // Up to four times the heap limit the heap block is kept as the first block; beyond it the
    // content moves into new blocks.
    struct Case {
        uint64_t grownTo;
        bool keepsHeapBlock;
    } cases[] = {{40000, true}, {131072, true}, {131073, false}, {400000, false}};
    for (const auto& c : cases) {
        Buffer buffer;
        Bytes head = Pattern(10, 9);
        ASSERT_TRUE(buffer.Write(head.data(), head.size(), nullptr, 0, true));
        // A bare pointer that holds no reference. It is only compared by address afterwards, since
        // the block may be gone once the content has moved to new blocks.
        MemBlock* first = buffer.Impl()->Blocks().at(0);
        ASSERT_TRUE(buffer.Resize(c.grownTo));
        EXPECT_FALSE(IsSimple(buffer));
        EXPECT_EQ(buffer.Impl()->Blocks().at(0) == first, c.keepsHeapBlock) << c.grownTo;
        EXPECT_EQ(buffer.Impl()->HasBlockKind(kHeapBlock), c.keepsHeapBlock) << c.grownTo;
        Bytes expected = head;
        expected.resize(c.grownTo, 0);
        EXPECT_EQ(Content(buffer), expected) << c.grownTo;
    }
}

TEST(Buffer, WriteBeyondEndZeroFillsTheGap) {
    Buffer buffer;
    const char data[] = "abc";
    ASSERT_TRUE(buffer.Write(data, 3, nullptr, 100, true));
    Bytes expected(103, 0);
    std::memcpy(expected.data() + 100, data, 3);
    EXPECT_EQ(Content(buffer), expected);
}

TEST(Buffer, ReadPastTheEnd) {
    Buffer buffer = Appended(10, 10, 1);
    uint8_t out[4];
    // Starts at a value no read here can return, so a count that was never stored is noticed.
    uint64_t read = 99;
    EXPECT_TRUE(buffer.Read(out, 4, &read, 10));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(buffer.Read(out, 4, nullptr, 10));
    EXPECT_FALSE(buffer.Read(out, 4, nullptr, 8));  // only 2 of 4 bytes
    EXPECT_TRUE(buffer.Read(out, 4, &read, 8));
    EXPECT_EQ(read, 2u);
}

TEST(Buffer, ShortReadsStopAtTheEndOfLargeContent) {
    // Content that ends inside a slot, on a slot boundary, and in blocks of several MiB.
    for (const size_t size : {(1u << 20) + 5, 1u << 20, (5u << 20) + 100}) {
        Buffer buffer = Appended(size, 65536, 4);
        const Bytes bytes = Pattern(size, 4);
        uint8_t out[16];
        // enough lookups that short reads get their table
        for (size_t at = 0; at + 16 <= size; at += 997) {
            ASSERT_TRUE(buffer.Read(out, 16, nullptr, at)) << size << " at " << at;
            ASSERT_TRUE(std::equal(out, out + 16, bytes.begin() + static_cast<ptrdiff_t>(at)));
        }
        struct Case {
            size_t fromEnd, length;
            bool whole;
        } cases[] = {{16, 16, true}, {1, 1, true}, {15, 16, false}, {3, 4, false}, {0, 1, false}};
        for (const auto& c : cases) {
            // For 1 MiB + 5 the last 16 bytes start at offset 65525 of a slot, where only 11 bytes
            // remain, so the read must leave the slots and still succeed. For exactly 1 MiB they
            // start at 65520 and just fit.
            const size_t at = size - c.fromEnd;
            EXPECT_EQ(buffer.Read(out, c.length, nullptr, at), c.whole) << size << " at " << at;
            if (c.whole) {
                EXPECT_TRUE(
                    std::equal(out, out + c.length, bytes.begin() + static_cast<ptrdiff_t>(at)));
            }
            // with a count, which the slots serve too
            uint64_t got = 99;
            EXPECT_TRUE(buffer.Read(out, c.length, &got, at)) << size << " at " << at;
            // With a count the same short reads succeed and report what was there: 16 bytes asked
            // for 15 before the end give 15, and at the end itself 0.
            EXPECT_EQ(std::min(c.length, c.fromEnd), got) << size << " at " << at;
            EXPECT_TRUE(std::equal(out, out + got, bytes.begin() + static_cast<ptrdiff_t>(at)));
        }
    }
}

TEST(Buffer, InsertBounds) {
    Buffer buffer = Appended(10, 10, 1);
    EXPECT_FALSE(buffer.Insert(11, 5));
    EXPECT_EQ(buffer.Size(), 10u);
    // The end itself is a valid position, so this insert acts as an append; position 11 above lies
    // past it.
    EXPECT_TRUE(buffer.Insert(10, 5));
    EXPECT_EQ(buffer.Size(), 15u);
    EXPECT_TRUE(buffer.Insert(3, 0));
    EXPECT_EQ(buffer.Size(), 15u);
}

TEST(Buffer, MoveOverlappingUpAcrossBlocks) {
    Buffer buffer = Appended(300000, 65536, 5);
    Bytes model = Content(buffer);
    ASSERT_GT(buffer.Impl()->Blocks().size(), 1u);
    ASSERT_TRUE(buffer.Move(1000, 250000, 40000));
    // The target lies above the source and overlaps it, so the model copies from the back; going
    // forward, byte 40000 would be overwritten before it is read as a source.
    for (size_t i = 250000; i-- > 0;) model[40000 + i] = model[1000 + i];
    EXPECT_TRUE(Content(buffer) == model);
    // Here the source range would end at 300001, one byte past the content; in the next call the
    // target range would end at 300005.
    EXPECT_FALSE(buffer.Move(1, 300000, 0));
    EXPECT_FALSE(buffer.Move(0, 10, 299995));
}

TEST(Buffer, CopyOnWriteIsolatesCopies) {
    // Static, so the lambdas can use it without a capture; a lambda with captures would not
    // convert to the plain function pointer in Action.
    static const uint8_t x = 0xEE;
    struct Action {
        const char* name;
        bool (*apply)(Buffer&, size_t size);
    } actions[] = {
        {"write inside",
         [](Buffer& b, size_t size) { return b.Write(&x, 1, nullptr, size / 2, true); }},
        {"append", [](Buffer& b, size_t size) { return b.Write(&x, 1, nullptr, size, true); }},
        {"shrink", [](Buffer& b, size_t size) { return b.Resize(size / 3); }},
        {"grow", [](Buffer& b, size_t size) { return b.Resize(size + 50000); }},
        {"insert", [](Buffer& b, size_t) { return b.Insert(1, 7); }},
        {"move", [](Buffer& b, size_t size) { return b.Move(0, size / 2, size / 4); }},
        {"clear", [](Buffer& b, size_t) { return b.Clear(); }},
    };
    // The sizes cover a heap block, a single block that is not heap memory, and two multi-block
    // contents.
    for (size_t size : {100, 32768, 100000, 1 << 20}) {
        for (const auto& action : actions) {
            // Either side may be the one that changes: sharing has no owner that could write in
            // place without a copy.
            for (bool onCopy : {true, false}) {
                Buffer original = Appended(size, 65536, 7);
                const Bytes before = Content(original);
                Buffer copy = original;
                EXPECT_EQ(copy.Impl(), original.Impl());
                Buffer& changed = onCopy ? copy : original;
                const Buffer& kept = onCopy ? original : copy;
                ASSERT_TRUE(action.apply(changed, size)) << action.name;
                EXPECT_TRUE(Content(kept) == before) << size << " " << action.name << " " << onCopy;
                // The changed side's later writes stay on its side too.
                ASSERT_TRUE(changed.Write(&x, 1, nullptr, 0, true));
                EXPECT_TRUE(Content(kept) == before) << size << " " << action.name << " " << onCopy;
            }
        }
    }
}

TEST(Buffer, CopyThenWriteCopiesOneBlock) {
    Buffer original = Appended(4 << 20, 65536, 2);
    Buffer copy = original;
    const uint8_t x = 1;
    // A single byte in the first block must replace that block alone; the comparison by address
    // below shows that the others are still shared rather than copied.
    ASSERT_TRUE(copy.Write(&x, 1, nullptr, 0, false));
    auto ours = copy.Impl()->Blocks();
    auto theirs = original.Impl()->Blocks();
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_GT(ours.size(), 2u);
    EXPECT_NE(ours[0], theirs[0]);
    for (size_t i = 1; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << i;
}

TEST(Buffer, AccessorsFollowGrowthAndRelease) {
    Buffer buffer = Appended(100, 100, 4);
    Buffer::ReadDataAccessor window = buffer.GetReadAccessor(10, 20);
    ASSERT_FALSE(window.IsEmpty());
    MemBlock* block = window.Block();
    // The heap block moves when it grows; the window follows it.
    ASSERT_TRUE(buffer.Resize(20000));
    // 20000 bytes stay below the heap limit, so the same block object is expected to survive even
    // though its memory may move.
    ASSERT_EQ(buffer.Impl()->Blocks().at(0), block);
    EXPECT_EQ(window.Data(), block->Data(true) + 10);
    EXPECT_EQ(window.Length(), 20u);
    EXPECT_EQ(window.Data()[0], Pattern(100, 4)[10]);
    // Shrinking below the window cuts it.
    ASSERT_TRUE(buffer.Resize(15));
    // The window starts at 10 and the content now ends at 15, which leaves 5 of its 20 bytes.
    EXPECT_EQ(window.Length(), 5u);
    // Letting the block go empties it.
    buffer.Clear();
    EXPECT_TRUE(window.IsEmpty());
    EXPECT_EQ(window.Block(), nullptr);
}

TEST(Buffer, WriteAccessorOnSharedBlockMovesOwnersWindows) {
    Buffer original = Appended(1000, 1000, 8);
    Buffer copy = original;
    // The test counts on the block still being shared with the original after this call; otherwise
    // the write accessor would have no reason to switch to another block.
    ASSERT_TRUE(copy.MakeUnique());
    Buffer::ReadDataAccessor window = copy.GetReadAccessor(0, 1000);
    MemBlock* shared = window.Block();
    Buffer::WriteDataAccessor writer = copy.GetWriteAccessor(0, 1);
    ASSERT_FALSE(writer.IsEmpty());
    EXPECT_NE(writer.Block(), shared);
    // The read window was opened before the write, yet it must follow its owner to the private
    // block, or it would go on showing the original's bytes.
    EXPECT_EQ(window.Block(), writer.Block());
    writer.Data()[0] = 0x55;
    EXPECT_EQ(window.Data()[0], 0x55);
    EXPECT_EQ(Content(original), Pattern(1000, 8));
}

TEST(Buffer, AllocationFailureLeavesContent) {
    ScopedHook restore;
    struct Case {
        const char* name;
        size_t size;
        bool copyFirst;
        uint64_t position;
        uint64_t length;
    } cases[] = {
        {"simple grows past the multi-block limit", 100, false, 0, 200000},
        {"simple grows within the heap", 100, false, 50, 20000},
        {"multi-block appends", 300000, false, 300000, 100000},
        {"copy then write", 300000, true, 5, 1},
        {"copy of a simple buffer then write", 1000, true, 5, 1},
    };
    for (const auto& c : cases) {
        Buffer buffer = Appended(c.size, 65536, 6);
        Buffer other = buffer;
        // Drops the second reference, so these cases fail on growth alone; otherwise copying
        // shared blocks could be what fails.
        if (!c.copyFirst) other = Buffer();
        const Bytes before = Content(buffer);
        Bytes data = Pattern(c.length, 1);
        Testing::FailAllocationsAfter(0);
        // No count is passed, so a failed write may not leave part of its bytes behind.
        EXPECT_FALSE(buffer.Write(data.data(), data.size(), nullptr, c.position, true)) << c.name;
        EXPECT_FALSE(buffer.Insert(0, 70000)) << c.name;
        EXPECT_FALSE(buffer.Resize(c.size + 2000000)) << c.name;
        // Lifted before the checks, so that reading the content back does not run under the
        // failing hook.
        Testing::FailAllocationsAfter(-1);
        EXPECT_EQ(buffer.Size(), before.size()) << c.name;
        EXPECT_TRUE(Content(buffer) == before) << c.name;
        EXPECT_TRUE(Content(other) == (c.copyFirst ? before : Bytes())) << c.name;
    }
}

TEST(Buffer, NullArguments) {
    Buffer buffer = Appended(10, 10, 1);
    EXPECT_FALSE(buffer.Write(nullptr, 5, nullptr, 0, true));
    // A null destination skips the slot lookup in the inline Read and goes to the const overload,
    // which must refuse it.
    EXPECT_FALSE(buffer.Read(nullptr, 5, nullptr, 0));
    EXPECT_EQ(buffer.Size(), 10u);
}
