/*
 * Exercises ByteReader and ByteWriter on small arrays whose bytes show their own position. It
 * covers the byte order in both directions, the sticky failure, the end as a valid position,
 * windows and patches. Overruns are tried with lengths near SIZE_MAX too, where a bounds check
 * that adds position and length would wrap.
 */
#include "platform/byte_cursor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using WexoUtils::ByteReader;
using WexoUtils::ByteWriter;

namespace {

// The values are chosen so that byte i holds i + 1, which exposes any swapped or missing byte. The
// lengths 1 + 2 + 4 + 8 + 2 make the 17 expected below.
TEST(ByteCursorTest, WriterAndReaderAgreeOnLittleEndian) {
    std::vector<uint8_t> bytes;
    ByteWriter writer(bytes);
    writer.WriteU8(0x01);
    writer.WriteU16(0x0302);
    writer.WriteU32(0x07060504);
    writer.WriteU64(0x0F0E0D0C0B0A0908ull);
    const uint8_t tail[] = {0x10, 0x11};
    writer.WriteBytes(tail, sizeof tail);
    ASSERT_EQ(writer.Tell(), 17u);
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], i + 1) << i;

    ByteReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.ReadU8(), 0x01);
    EXPECT_EQ(reader.ReadU16(), 0x0302);
    EXPECT_EQ(reader.ReadU32(), 0x07060504u);
    EXPECT_EQ(reader.ReadU64(), 0x0F0E0D0C0B0A0908ull);
    uint8_t copied[2] = {};
    reader.ReadBytes(copied, sizeof copied);
    EXPECT_EQ(copied[1], 0x11);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_FALSE(reader.Failed());
}

// Every byte has its top bit set, so a sign extension or a shift in too narrow a type would change
// the result.
TEST(ByteCursorTest, HighBitsSurviveWidening) {
    const uint8_t bytes[8] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8};
    ByteReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.ReadU32(), 0xFCFDFEFFu);
    reader.Seek(0);
    EXPECT_EQ(reader.ReadU64(), 0xF8F9FAFBFCFDFEFFull);
}

// Every kind of move past the end fails, answers zero, copies nothing and leaves the position;
// later reads that would fit fail too.
TEST(ByteCursorTest, FirstFailureSticks) {
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        void (*overrun)(ByteReader&);
        size_t stop;  // where the position stays
    };
    const Case cases[] = {
        {"u8",
         [](ByteReader& r) {
             // This case uses up the last byte first, so it stops at 6 while the others stop at 5.
             EXPECT_EQ(r.ReadU8(), 6);
             EXPECT_EQ(r.ReadU8(), 0);
         },
         6},
        {"u16", [](ByteReader& r) { EXPECT_EQ(r.ReadU16(), 0); }, 5},
        {"u32", [](ByteReader& r) { EXPECT_EQ(r.ReadU32(), 0u); }, 5},
        {"u64", [](ByteReader& r) { EXPECT_EQ(r.ReadU64(), 0u); }, 5},
        {"bytes",
         [](ByteReader& r) {
             uint8_t out[3] = {0xAA, 0xAA, 0xAA};
             r.ReadBytes(out, sizeof out);
             EXPECT_EQ(out[0], 0xAA);
         },
         5},
        {"skip", [](ByteReader& r) { r.Skip(3); }, 5},
        {"skip huge", [](ByteReader& r) { r.Skip(SIZE_MAX); }, 5},
        {"seek", [](ByteReader& r) { r.Seek(7); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader reader(bytes, sizeof bytes);
        reader.Seek(4);
        ASSERT_FALSE(reader.Failed());
        reader.ReadU8();  // one byte left
        c.overrun(reader);
        EXPECT_TRUE(reader.Failed());
        EXPECT_EQ(reader.Tell(), c.stop);
        // Going back to a valid position does not clear the failure.
        reader.Seek(0);
        EXPECT_EQ(reader.ReadU8(), 0);
        EXPECT_EQ(reader.Tell(), c.stop);
        EXPECT_TRUE(reader.Failed());
    }
}

TEST(ByteCursorTest, TheEndIsAPosition) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ByteReader reader(bytes, sizeof bytes);
    // At the end, moves of zero bytes still succeed, and ReadBytes accepts a null target because
    // it copies nothing.
    reader.Seek(4);
    reader.Skip(0);
    reader.ReadBytes(nullptr, 0);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.Remaining(), 0u);

    ByteReader empty(nullptr, 0);
    EXPECT_EQ(empty.ReadU8(), 0);
    EXPECT_TRUE(empty.Failed());
}

TEST(ByteCursorTest, WindowsAreBoundedByTheirParent) {
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    const ByteReader reader(bytes, sizeof bytes);
    // The window holds the bytes 3, 4 and 5, so the first read gives 0x0403 and leaves one byte.
    ByteReader inner = reader.Window(2, 3);
    EXPECT_EQ(inner.Size(), 3u);
    EXPECT_EQ(inner.ReadU16(), 0x0403);
    EXPECT_EQ(inner.ReadU16(), 0);  // would reach byte 6, outside the window
    EXPECT_TRUE(inner.Failed());

    // The first start lies past the end, the second asks for 5 bytes where 4 remain, and the third
    // would wrap to 0 if added.
    for (auto [pos, n] : {std::pair<size_t, size_t>{7, 0}, {2, 5}, {1, SIZE_MAX}}) {
        ByteReader outside = reader.Window(pos, n);
        EXPECT_TRUE(outside.Failed()) << pos << "+" << n;
        EXPECT_EQ(outside.Size(), 0u);
    }
    EXPECT_FALSE(reader.Window(6, 0).Failed());
}

TEST(ByteCursorTest, PatchesOverwriteOnlyWrittenBytes) {
    // The vector is not empty at the start: patch positions count from its beginning, so the
    // 32-bit field lies at 1 and the 16-bit one at 5.
    std::vector<uint8_t> bytes = {0xEE};
    ByteWriter writer(bytes);
    writer.WriteU32(0);
    writer.WriteU16(0);
    writer.PatchU32(1, 0x44332211);
    writer.PatchU16(5, 0x6655);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xEE, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    // Needs the bytes 4 to 7, but the last one written is 6.
    EXPECT_THROW(writer.PatchU32(4, 1), std::out_of_range);
    EXPECT_THROW(writer.PatchU16(SIZE_MAX, 1), std::out_of_range);
    EXPECT_EQ(bytes.size(), 7u);
}

}  // namespace
