/*
 * Exercises in-memory streams both through the Stream handle and through the raw IStream pointer,
 * the latter where an exact HRESULT or out-parameter matters. The helpers wrap those raw calls;
 * ReadAll rewinds first, so a test that uses it loses its position. Table-driven tests build a
 * fresh stream for each row, so no position carries over, though rows on a vector share that
 * vector. Container lifetime is observed through a destructor that sets a flag owned by the test.
 */
#include "foundation/streams/mem_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace WexoUtils;

namespace {

// Each byte equals its index, so data read from a wrong offset shows up as a wrong value.
const unsigned char kTen[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

HRESULT WriteRaw(Stream& stream, const void* data, ULONG size, ULONG* written = nullptr) {
    return static_cast<IStream*>(stream)->Write(data, size, written);
}

// The out-value starts at 12345, so a seek that never sets it cannot pass for a plausible
// position. It is copied out even on failure, so callers check the HRESULT first.
HRESULT SeekRaw(Stream& stream, int64_t offset, DWORD origin, uint64_t* position = nullptr) {
    ULARGE_INTEGER result = MakeULargeInteger(12345);
    HRESULT hr = static_cast<IStream*>(stream)->Seek(MakeLargeInteger(offset), origin, &result);
    if (position) *position = result.QuadPart;
    return hr;
}

STATSTG StatOf(Stream& stream) {
    STATSTG stat;
    EXPECT_EQ(static_cast<IStream*>(stream)->Stat(&stat, STATFLAG_NONAME), S_OK);
    return stat;
}

// The count is only an upper limit: reading ends where the data ends, and the stream is left
// there.
std::vector<uint8_t> ReadAll(Stream& stream) {
    EXPECT_TRUE(stream.SeekToBegin());
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(stream.ReadAppend(bytes, 1 << 30));
    return bytes;
}

// A container that tells when it is destroyed.
class WatchedBuffer : public DataContainer::MemBuffer {
public:
    explicit WatchedBuffer(bool* destroyed) : destroyed_(destroyed) {}
    ~WatchedBuffer() override { *destroyed_ = true; }

private:
    // Not owned. It must outlive the container, whose destructor writes through it.
    bool* destroyed_;
};

}  // namespace

// Puts every row through the same checks. Mode and size come first, because the write and resize
// at the end change what they would report.
TEST(MemStream, Kinds) {
    std::vector<unsigned char> vector(kTen, kTen + 10);
    struct Case {
        const char* name;
        std::function<Stream()> make;
        bool readOnly;
        // True where the container is a MemBuffer, which decides whether IMemBufferStream can be
        // obtained.
        bool memBuffer;
        uint64_t size;
    } cases[] = {
        {"Create", [] { return MemStream::Create(100); }, false, true, 0},
        {"CreateOnBytes", [] { return MemStream::CreateOnBytes(kTen, 10); }, true, false, 10},
        {"CreateFromCopy", [] { return MemStream::CreateFromCopy(kTen, 10); }, true, false, 10},
        {"CreateOnVector", [&] { return MemStream::CreateOnVector(&vector); }, false, false, 10},
        {"CreateOnContainer",
         [] { return MemStream::CreateOnContainer(new DataContainer::MemBuffer(0, true)); }, true,
         true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream = c.make();
        ASSERT_TRUE(static_cast<bool>(stream));
        STATSTG stat = StatOf(stream);
        EXPECT_EQ(stat.type, STGTY_LOCKBYTES);
        EXPECT_EQ(stat.cbSize.QuadPart, c.size);
        EXPECT_EQ(stat.grfMode, STGM_SIMPLE | (c.readOnly ? STGM_READ : STGM_READWRITE));
        EXPECT_EQ(stream.CanWrite(), !c.readOnly);
        EXPECT_TRUE(stream.CanRead());
        EXPECT_TRUE(stream.CanSeek());

        // Starts null and must still be null after a refused query.
        void* face = nullptr;
        EXPECT_EQ(static_cast<IStream*>(stream)->QueryInterface(IID_IMemBufferStream, &face),
                  c.memBuffer ? S_OK : E_NOINTERFACE);
        if (c.memBuffer) {
            auto* memBuffer = static_cast<IMemBufferStream*>(face);
            EXPECT_NE(memBuffer->GetBuffer(), nullptr);
            EXPECT_EQ(memBuffer->GetBuffer()->Size(), c.size);
            // Gives back the reference that QueryInterface handed out; otherwise the stream would
            // outlive its handle.
            memBuffer->Release();
        } else {
            EXPECT_EQ(face, nullptr);
        }

        // 77 matches neither expected count, so the check proves that the call sets the count even
        // when it refuses the write.
        ULONG written = 77;
        EXPECT_EQ(WriteRaw(stream, "abc", 3, &written), c.readOnly ? STG_E_ACCESSDENIED : S_OK);
        EXPECT_EQ(written, c.readOnly ? 0u : 3u);
        EXPECT_EQ(static_cast<IStream*>(stream)->SetSize(MakeULargeInteger(20)),
                  c.readOnly ? STG_E_ACCESSDENIED : S_OK);
        // A refused resize keeps the starting size, while writable streams end at 20 whether they
        // began at 0 or 10.
        EXPECT_EQ(stream.GetSize(), c.readOnly ? c.size : 20u);
    }
    // The vector is the stream's own storage: the resize is visible from outside, and the write at
    // position 0 replaced its first three bytes.
    EXPECT_EQ(vector.size(), 20u);
    EXPECT_EQ(std::memcmp(vector.data(), "abc", 3), 0);
}

// Capacity is only reserved room; the size counts written bytes, so it goes from 0 to 10 here.
TEST(MemStream, CreateReservesWithoutSize) {
    Stream stream = MemStream::Create(100);
    EXPECT_EQ(stream.GetSize(), 0u);
    ASSERT_TRUE(stream.Write(kTen, 10));
    EXPECT_EQ(stream.GetSize(), 10u);
    EXPECT_EQ(ReadAll(stream), std::vector<uint8_t>(kTen, kTen + 10));
}

TEST(MemStream, CopyFromCopyOwnsItsBytes) {
    std::vector<unsigned char> source(kTen, kTen + 10);
    Stream stream = MemStream::CreateFromCopy(source.data(), source.size());
    // Had the stream kept a pointer to the caller's bytes, it would now read 0xFF.
    source.assign(10, 0xFF);
    EXPECT_EQ(ReadAll(stream), std::vector<uint8_t>(kTen, kTen + 10));
}

// Positions at the end, one past it and far past it all give a successful read of nothing, and the
// read must not pull the position back to the end.
TEST(MemStream, ReadAtOrBeyondTheEnd) {
    for (int64_t position : {10, 11, 1000}) {
        Stream stream = MemStream::CreateOnBytes(kTen, 10);
        ASSERT_EQ(SeekRaw(stream, position, STREAM_SEEK_SET), S_OK);
        unsigned char byte;
        ULONG read = 9;
        EXPECT_EQ(static_cast<IStream*>(stream)->Read(&byte, 1, &read), S_OK);
        EXPECT_EQ(read, 0u);
        EXPECT_EQ(stream.GetPosition(), static_cast<uint64_t>(position));
    }
}

// The stream holds 10 bytes, so from the end 5 gives 15 and -3 gives 7. A relative move below zero
// stops at 0, as 4 - 10 does. One past the 64-bit range is refused and leaves the position alone:
// UINT64_MAX - 1 can move by 1 but not by 2. An absolute offset is taken as unsigned, so -1 means
// UINT64_MAX.
TEST(MemStream, SeekArithmetic) {
    struct Case {
        uint64_t start;
        int64_t offset;
        DWORD origin;
        HRESULT result;
        uint64_t position;
    } cases[] = {
        {4, -10, STREAM_SEEK_CUR, S_OK, 0},
        {4, 3, STREAM_SEEK_CUR, S_OK, 7},
        {4, 5, STREAM_SEEK_END, S_OK, 15},
        {4, -3, STREAM_SEEK_END, S_OK, 7},
        {4, -11, STREAM_SEEK_END, S_OK, 0},
        {4, INT64_MIN, STREAM_SEEK_CUR, S_OK, 0},
        {4, -1, STREAM_SEEK_SET, S_OK, UINT64_MAX},
        {4, 3, 3, STG_E_INVALIDFUNCTION, 4},
        {UINT64_MAX - 1, 2, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, UINT64_MAX - 1},
        {UINT64_MAX - 1, 1, STREAM_SEEK_CUR, S_OK, UINT64_MAX},
        {4, INT64_MAX, STREAM_SEEK_END, S_OK, 10 + static_cast<uint64_t>(INT64_MAX)},
    };
    for (const auto& c : cases) {
        Stream stream = MemStream::CreateOnBytes(kTen, 10);
        // A start of UINT64_MAX - 1 is passed as -2, which an absolute seek turns back into the
        // same unsigned position.
        ASSERT_EQ(SeekRaw(stream, static_cast<int64_t>(c.start), STREAM_SEEK_SET), S_OK);
        uint64_t position = 0;
        EXPECT_EQ(SeekRaw(stream, c.offset, c.origin, &position), c.result)
            << c.start << " " << c.offset << " " << c.origin;
        // After a failed seek the out-value is not checked; the stream's own position below is
        // what must be unchanged.
        if (c.result == S_OK) {
            EXPECT_EQ(position, c.position) << c.offset;
        }
        EXPECT_EQ(stream.GetPosition(), c.position) << c.offset;
    }
}

TEST(MemStream, WriteBeyondEndZeroFillsTheGap) {
    std::vector<unsigned char> vector(kTen, kTen + 10);
    Stream onVector = MemStream::CreateOnVector(&vector);
    Stream onBuffer = MemStream::Create(0);
    ASSERT_TRUE(onBuffer.Write(kTen, 10));
    for (Stream* stream : {&onVector, &onBuffer}) {
        // Five past the size of 10 is position 15, so the one-byte write leaves a gap at 10 to 14.
        ASSERT_EQ(SeekRaw(*stream, 5, STREAM_SEEK_END), S_OK);
        ASSERT_TRUE(stream->Write("\x7F", 1));
        std::vector<uint8_t> expected(kTen, kTen + 10);
        // Ten old bytes, five zeros and the 0x7F at index 15 make 16 bytes.
        expected.resize(15, 0);
        expected.push_back(0x7F);
        EXPECT_EQ(ReadAll(*stream), expected);
    }
    EXPECT_EQ(vector.size(), 16u);
}

// Position -1 is UINT64_MAX, so a two-byte write would end at 1 after wrapping. From INT64_MAX - 1
// the end is INT64_MAX + 1, which does not wrap but is more than the container can hold.
TEST(MemStream, WritesThatCannotFitFailWithoutWriting) {
    std::vector<unsigned char> vector(kTen, kTen + 10);
    struct Case {
        const char* name;
        std::function<Stream()> make;
        int64_t position;
    } cases[] = {
        {"vector, wrapping end", [&] { return MemStream::CreateOnVector(&vector); }, -1},
        {"buffer, wrapping end", [] { return MemStream::Create(0); }, -1},
        {"vector, past its limit", [&] { return MemStream::CreateOnVector(&vector); },
         INT64_MAX - 1},
        {"buffer, past what memory holds", [] { return MemStream::Create(0); }, INT64_MAX - 1},
    };
    for (const auto& c : cases) {
        Stream stream = c.make();
        // Taken before the seek, so the later comparison also shows that moving beyond the end
        // grows nothing.
        const uint64_t sizeBefore = stream.GetSize();
        ASSERT_EQ(SeekRaw(stream, c.position, STREAM_SEEK_SET), S_OK);
        ULONG written = 5;
        EXPECT_EQ(WriteRaw(stream, "ab", 2, &written), STG_E_MEDIUMFULL) << c.name;
        EXPECT_EQ(stream.GetPosition(), static_cast<uint64_t>(c.position)) << c.name;
        EXPECT_EQ(stream.GetSize(), sizeBefore) << c.name;
    }
    EXPECT_EQ(vector, std::vector<unsigned char>(kTen, kTen + 10));
}

TEST(MemStream, BadArguments) {
    Stream stream = MemStream::Create(0);
    ULONG n = 0;
    EXPECT_EQ(static_cast<IStream*>(stream)->Read(nullptr, 1, &n), STG_E_INVALIDPOINTER);
    EXPECT_EQ(static_cast<IStream*>(stream)->Write(nullptr, 1, &n), STG_E_INVALIDPOINTER);
    EXPECT_EQ(static_cast<IStream*>(stream)->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
    EXPECT_EQ(static_cast<IStream*>(stream)->Clone(nullptr), STG_E_INVALIDPOINTER);
    // A null pointer is acceptable when there are no bytes to write.
    EXPECT_EQ(WriteRaw(stream, nullptr, 0, &n), S_OK);
    EXPECT_FALSE(static_cast<bool>(MemStream::CreateOnContainer(nullptr)));
}

TEST(MemStream, CloneSharesTheContainer) {
    Stream first = MemStream::Create(0);
    ASSERT_TRUE(first.Write("hello", 5));
    Stream clone = first.Clone();
    // Stream::Clone falls back to a second handle on the same IStream when cloning fails. That
    // would share the position, so the pointers have to differ.
    ASSERT_NE(static_cast<IStream*>(clone), static_cast<IStream*>(first));
    EXPECT_EQ(clone.GetPosition(), 5u);
    ASSERT_TRUE(first.Write(" world", 6));
    // The first stream is now at 11 but the clone stays at 5, so its next read returns exactly the
    // six new bytes.
    EXPECT_EQ(clone.GetPosition(), 5u);
    char text[7] = {};
    uint64_t read = 0;
    ASSERT_TRUE(clone.Read(text, 6, read));
    EXPECT_STREQ(text, " world");
    ASSERT_TRUE(clone.SetSize(3));
    EXPECT_EQ(first.GetSize(), 3u);
}

TEST(MemStream, StreamsKeepTheContainerAlive) {
    bool destroyed = false;
    Stream clone;
    {
        // The new container's reference passes to the stream, so nothing here releases it and only
        // streams keep it alive.
        Stream stream = MemStream::CreateOnContainer(new WatchedBuffer(&destroyed));
        ASSERT_TRUE(stream.Write("x", 1));
        clone = stream.Clone();
    }
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(clone.GetSize(), 1u);
    // Assigning an empty handle releases the last stream, and with it the container.
    clone = Stream();
    EXPECT_TRUE(destroyed);
}

TEST(MemStream, CopiesBetweenMemoryStreams) {
    std::vector<uint8_t> bytes(300000);
    // A period of 251 does not line up with power-of-two block sizes, so a repeated or swapped
    // block would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    Stream source = MemStream::CreateOnBytes(bytes.data(), bytes.size());
    Stream target = MemStream::Create(0);
    uint64_t copied = 0;
    ASSERT_TRUE(source.CopyTo(target, &copied));
    EXPECT_EQ(copied, bytes.size());
    EXPECT_EQ(ReadAll(target), bytes);
    // The IStream-level copy through the base.
    ASSERT_TRUE(source.SeekToBegin());
    Stream second = MemStream::Create(0);
    ULARGE_INTEGER read, written;
    EXPECT_EQ(
        static_cast<IStream*>(source)->CopyTo(second, MakeULargeInteger(100000), &read, &written),
        S_OK);
    // The source holds 300,000 bytes, so the requested count ends this copy, not the end of the
    // data.
    EXPECT_EQ(written.QuadPart, 100000u);
    EXPECT_EQ(second.GetSize(), 100000u);
}
