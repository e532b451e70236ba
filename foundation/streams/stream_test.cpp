/*
 * Tests the StreamBase defaults and the Stream handle on top of them. FakeStream stands at the far
 * end of the calls: it records the sizes it is asked for and can shorten, fail or merely claim its
 * reads and writes, so a test can check both the result and the calls that led to it. Tests keep a
 * raw pointer beside the handle to turn these switches, which works as long as some reference is
 * still held. A stream made with new starts at one reference, which is either adopted by a handle
 * or released by hand at the end of the test.
 */
#include "foundation/streams/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_base.h"
#include "tests/limited_sink.h"

using namespace WexoUtils;
using WexoPlatform::WexoStringW;

namespace {

// A stream over a vector that records its calls and can be told to misbehave.
class FakeStream : public StreamBase {
public:
    // The flag is written from the destructor, so it must outlive the stream; null means that
    // nobody is asking.
    explicit FakeStream(std::vector<uint8_t> bytes = {}, bool* destroyed = nullptr)
        : bytes_(std::move(bytes)), destroyed_(destroyed) {}
    ~FakeStream() override {
        if (destroyed_) *destroyed_ = true;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // Recorded before a failure or a limit applies, so `reads` lists the sizes asked for and
        // not those delivered.
        reads.push_back(cb);
        if (failReads) return E_FAIL;
        // Leaves pv alone, so a test can ask for more than 4 GB with a buffer of one byte.
        if (discard) {
            if (pcbRead) *pcbRead = cb;
            return S_OK;
        }
        // Capping position_ at the size makes a position past the end read 0 bytes instead of
        // wrapping. readLimit then forces short reads: 100 bytes at a limit of 7 come as fourteen
        // reads of 7 and one of 2.
        const size_t n =
            std::min<size_t>({cb, bytes_.size() - std::min(position_, bytes_.size()), readLimit});
        if (n) std::memcpy(pv, bytes_.data() + position_, n);
        position_ += n;
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        writes.push_back(cb);
        // Returns without setting *pcbWritten, so a caller's count stays at what it was before the
        // call.
        if (failWrites) {
            SetLastErrorMessage(L"disk gone");
            return STG_E_WRITEFAULT;
        }
        // A limit below cb gives a short write that still answers S_OK, which callers have to
        // notice from the count alone.
        const ULONG n = std::min<ULONG>(cb, writeLimit);
        if (discard) {
            if (pcbWritten) *pcbWritten = n;
            return S_OK;
        }
        const auto* bytes = static_cast<const uint8_t*>(pv);
        written.insert(written.end(), bytes, bytes + n);
        if (pcbWritten) *pcbWritten = n;
        return S_OK;
    }
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
        // Fails before the record is touched; otherwise the base fills it, and the size and mode
        // are then replaced with the fake's own.
        if (failStat) return E_FAIL;
        HRESULT hr = StreamBase::Stat(pstatstg, grfStatFlag);
        pstatstg->cbSize.QuadPart = bytes_.size();
        pstatstg->grfMode = mode;
        return hr;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        // Answers the position query, a move of 0 from the current place, and fails other moves.
        // Tests that need another position set position_ directly.
        if (origin != STREAM_SEEK_CUR || move.QuadPart != 0) return E_FAIL;
        if (newPosition) newPosition->QuadPart = position_;
        return S_OK;
    }
    bool CanSeek() override { return canSeek; }

    std::vector<ULONG> reads, writes;
    std::vector<uint8_t> written;
    size_t readLimit = SIZE_MAX;
    ULONG writeLimit = UINT32_MAX;
    bool failReads = false, failWrites = false, failStat = false, canSeek = true;
    // Reads and writes claim every byte without touching memory.
    bool discard = false;
    DWORD mode = STGM_READWRITE;
    size_t position_ = 0;

private:
    std::vector<uint8_t> bytes_;
    bool* destroyed_;
};

std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    // The same index gives the same byte whatever n is, so a shorter result is a prefix of a
    // longer one. The shifted term sets neighbouring runs of 256 apart: byte 0 is 0 and byte 256
    // is 1.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    return bytes;
}

// The reference count that is left after one AddRef/Release pair.
ULONG Count(IStream* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace

TEST(StreamBase, CountsReferencesAndDestroysItself) {
    bool destroyed = false;
    auto* stream = new FakeStream({}, &destroyed);
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_FALSE(destroyed);
    // The last reference goes here, so the stream must not be used afterwards; the flag outside it
    // tells that the destructor ran.
    EXPECT_EQ(stream->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(StreamBase, DefaultSlots) {
    // StreamBase leaves no method abstract, so the defaults can be tested on the class itself.
    auto* stream = new StreamBase;
    char byte = 0;
    ULONG n = 0;
    ULARGE_INTEGER zero = MakeULargeInteger(0);
    IStream* clone = nullptr;
    EXPECT_EQ(stream->Read(&byte, 1, &n), STG_E_ACCESSDENIED);
    EXPECT_EQ(stream->Write(&byte, 1, &n), STG_E_ACCESSDENIED);
    EXPECT_EQ(stream->Seek(MakeLargeInteger(0), STREAM_SEEK_SET, nullptr), E_FAIL);
    EXPECT_EQ(stream->SetSize(zero), E_FAIL);
    EXPECT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(stream->Revert(), E_FAIL);
    EXPECT_EQ(stream->LockRegion(zero, zero, LOCK_WRITE), E_FAIL);
    EXPECT_EQ(stream->UnlockRegion(zero, zero, LOCK_WRITE), E_FAIL);
    EXPECT_EQ(stream->Clone(&clone), E_FAIL);
    EXPECT_TRUE(stream->CanSeek());

    // Left uninitialised, so the zero size and the null name checked below must come from Stat
    // clearing the record.
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, STGTY_STREAM);
    // STGM_SIMPLE is 0x08000000 and STGM_READWRITE is 2.
    EXPECT_EQ(stat.grfMode, 0x08000002u);
    EXPECT_EQ(stat.cbSize.QuadPart, 0u);
    ASSERT_NE(stat.pwcsName, nullptr);  // an allocated empty name
    EXPECT_EQ(stat.pwcsName[0], L'\0');
    // Freed before the record is used again, because the next Stat overwrites the pointer.
    CoTaskMemFree(stat.pwcsName);
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
    stream->Release();
}

TEST(StreamBase, QueryInterface) {
    auto* stream = new StreamBase;
    const IID unknownId = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    struct Case {
        const IID* id;
        // IUnknown is expected at the IStream face, since the object has a second IUnknown base
        // through IStreamInfo.
        void* face;
    } cases[] = {{&IID_IUnknown, static_cast<IStream*>(stream)},
                 {&IID_ISequentialStream, static_cast<IStream*>(stream)},
                 {&IID_IStream, static_cast<IStream*>(stream)},
                 {&IID_IStreamInfo, static_cast<IStreamInfo*>(stream)}};
    for (const auto& c : cases) {
        void* face = nullptr;
        ASSERT_EQ(stream->QueryInterface(*c.id, &face), S_OK);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(stream->Release(), 1u);  // the query added one reference
    }
    // Starts out non-null, so the null checked after the failed query must have been written by
    // it.
    void* face = &face;
    EXPECT_EQ(stream->QueryInterface(unknownId, &face), E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(stream->QueryInterface(IID_IStream, nullptr), E_POINTER);
    // The info face reaches the same object and count.
    IStreamInfo* info = stream;
    EXPECT_EQ(info->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    stream->Release();
}

TEST(StreamBase, CopyToArguments) {
    auto* source = new FakeStream(Bytes(10));
    auto* dest = new FakeStream;
    // Starting at 7 shows that a copy of nothing still writes both totals.
    ULARGE_INTEGER read = MakeULargeInteger(7), written = MakeULargeInteger(7);
    EXPECT_EQ(source->CopyTo(dest, MakeULargeInteger(0), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 0u);
    EXPECT_EQ(written.QuadPart, 0u);
    EXPECT_TRUE(source->reads.empty());
    // The null destination is refused before the totals are set or the source is read.
    EXPECT_EQ(source->CopyTo(nullptr, MakeULargeInteger(10), &read, &written),
              STG_E_INVALIDPOINTER);
    // A short read goes on; the end of the source ends the copy with success.
    source->readLimit = 3;
    // The 10 bytes arrive as 3, 3, 3 and 1, and a fifth read finds nothing although 90 bytes are
    // still wanted.
    ASSERT_EQ(source->CopyTo(dest, MakeULargeInteger(100), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 10u);
    EXPECT_EQ(dest->written, Bytes(10));
    // A failed read ends the copy with its status.
    source->failReads = true;
    // The very first read fails, so both totals go back to 0 from the 10 of the copy before.
    EXPECT_EQ(source->CopyTo(dest, MakeULargeInteger(100), &read, &written), E_FAIL);
    EXPECT_EQ(read.QuadPart, 0u);
    EXPECT_EQ(written.QuadPart, 0u);
    source->Release();
    dest->Release();
}

TEST(StreamBase, CopyToFailsOnShortOrFailedWrite) {
    struct Case {
        ULONG writeLimit;
        bool failWrites;
        HRESULT result;
        uint64_t written;
    } cases[] = {{1000, false, STG_E_MEDIUMFULL, 1000}, {UINT32_MAX, true, STG_E_WRITEFAULT, 0}};
    for (const auto& c : cases) {
        auto* source = new FakeStream(Bytes(200000));
        auto* dest = new FakeStream;
        dest->writeLimit = c.writeLimit;
        dest->failWrites = c.failWrites;
        ULARGE_INTEGER read, written;
        EXPECT_EQ(source->CopyTo(dest, MakeULargeInteger(200000), &read, &written), c.result);
        EXPECT_EQ(read.QuadPart, 65536u);
        EXPECT_EQ(written.QuadPart, c.written);
        source->Release();
        dest->Release();
    }
}

TEST(StreamBase, LastErrorText) {
    auto* stream = new FakeStream;
    // The handle adopts the first reference, so the raw pointer stays usable until the end of the
    // test.
    Stream handle(stream, false);
    EXPECT_TRUE(handle.GetLastErrorMessage().IsEmpty());
    stream->failWrites = true;
    EXPECT_FALSE(handle.Write("x", 1));
    EXPECT_EQ(handle.GetLastErrorMessage(), WexoStringW(L"disk gone"));
    // Set on the stream and read through the handle, which shows that the handle asks the stream
    // for the text.
    stream->SetLastErrorMessage(L"second");
    EXPECT_EQ(handle.GetLastErrorMessage(), WexoStringW(L"second"));
}

TEST(Stream, EmptyHandle) {
    Stream empty;
    uint8_t byte = 0;
    // Both counts start at 9 to show that a call on an empty handle still sets them to 0.
    uint64_t n = 9;
    uint64_t copied = 9;
    auto* dest = new FakeStream;
    EXPECT_FALSE(static_cast<bool>(empty));
    // An empty handle claims the three abilities although its reads, writes and seeks fail.
    EXPECT_TRUE(empty.CanSeek());
    EXPECT_TRUE(empty.CanRead());
    EXPECT_TRUE(empty.CanWrite());
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.GetPosition(), 0u);
    EXPECT_EQ(empty.GetRemainingSize(), 0u);
    EXPECT_FALSE(empty.Read(&byte, 1, n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(empty.Write(&byte, 1));
    EXPECT_FALSE(empty.SeekToBegin());
    EXPECT_FALSE(empty.SetSize(1));
    EXPECT_FALSE(empty.CopyTo(dest, &copied));
    EXPECT_EQ(copied, 0u);
    EXPECT_TRUE(dest->writes.empty());
    EXPECT_TRUE(empty.GetLastErrorMessage().IsEmpty());
    EXPECT_FALSE(static_cast<bool>(empty.Clone()));
    std::vector<uint8_t> bytes = {1, 2};
    // A failed append must leave the two bytes that were there before, even for a large count.
    EXPECT_FALSE(empty.ReadAppend(bytes, 100000));
    EXPECT_EQ(bytes.size(), 2u);
    dest->Release();
}

TEST(Stream, ZeroSizedReadDoesNotCallTheStream) {
    auto* stream = new FakeStream(Bytes(4));
    Stream handle(stream, false);
    uint64_t read = 5;
    // Null data is allowed here because a size of 0 ends the read before the stream is asked.
    EXPECT_TRUE(handle.Read(nullptr, 0, read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(stream->reads.empty());
}

TEST(Stream, ReadAndWriteWholeRanges) {
    auto* stream = new FakeStream(Bytes(100));
    Stream handle(stream, false);
    // Forces the handle to loop, since one call brings 7 bytes at most.
    stream->readLimit = 7;
    std::vector<uint8_t> out(150);
    uint64_t read = 0;
    // The source ends at 100 of the 150 bytes asked for, and Read still succeeds; the shortfall
    // shows in the count alone.
    ASSERT_TRUE(handle.Read(out.data(), out.size(), read));
    EXPECT_EQ(read, 100u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, Bytes(100).begin()));
    // The source is used up, so even one byte is too many for ReadExact.
    EXPECT_FALSE(handle.ReadExact(out.data(), 1));
    stream->failReads = true;
    EXPECT_FALSE(handle.Read(out.data(), 1, read));

    stream->writeLimit = 10;
    uint64_t written = 0;
    // A short write is a success for WriteCounted, which reports 10 of 50, but a failure for Write
    // below, which wants the whole range.
    EXPECT_TRUE(handle.WriteCounted(out.data(), 50, written));
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(stream->writes.size(), 1u);  // a short write ends it
    EXPECT_FALSE(handle.Write(out.data(), 50));
}

TEST(Stream, SingleCallsCarryAtMost32BitCounts) {
    auto* stream = new FakeStream;
    stream->discard = true;
    Stream handle(stream, false);
    uint8_t byte = 0;
    // 4294967301 bytes do not fit one 32-bit count, so they must go as 0xFFFFFFFF and then 6.
    const uint64_t size = 0x100000000ull + 5;
    uint64_t n = 0;
    ASSERT_TRUE(handle.WriteCounted(&byte, size, n));
    EXPECT_EQ(n, size);
    EXPECT_EQ(stream->writes, (std::vector<ULONG>{0xFFFFFFFFu, 6}));
    ASSERT_TRUE(handle.Read(&byte, size, n));
    EXPECT_EQ(n, size);
    EXPECT_EQ(stream->reads, (std::vector<ULONG>{0xFFFFFFFFu, 6}));
}

TEST(Stream, CopyToGoesInBlocks) {
    // Exactly two blocks, so the end is not seen until a third read comes back empty.
    auto* source = new FakeStream(Bytes(131072));
    auto* dest = new FakeStream;
    Stream handle(source, false);
    uint64_t copied = 0;
    ASSERT_TRUE(handle.CopyTo(dest, &copied));
    EXPECT_EQ(copied, 131072u);
    // The empty third read must not lead to a write of 0 bytes.
    EXPECT_EQ(dest->writes, (std::vector<ULONG>{65536, 65536}));
    EXPECT_EQ(source->reads, (std::vector<ULONG>{65536, 65536, 65536}));  // the last finds 0
    EXPECT_EQ(dest->written, Bytes(131072));
    dest->Release();
}

TEST(Stream, CopyBytesTo) {
    struct Case {
        const char* name;
        size_t sourceSize;
        uint64_t count;
        ULONG writeLimit;
        bool nullDest;
        bool withCount;
        bool result;
        uint64_t copied;
    } cases[] = {
        {"part of the source", 200000, 70000, UINT32_MAX, false, true, true, 70000},
        {"more than the source", 100, 70000, UINT32_MAX, false, true, true, 100},
        {"more than the source, no count", 100, 70000, UINT32_MAX, false, false, false, 0},
        {"all of it, no count", 100, 100, UINT32_MAX, false, false, true, 0},
        {"null destination", 100, 100, UINT32_MAX, true, true, false, 0},
        {"short write", 100, 100, 60, false, true, false, 60},
    };
    for (const auto& c : cases) {
        auto* source = new FakeStream(Bytes(c.sourceSize));
        auto* dest = new FakeStream;
        dest->writeLimit = c.writeLimit;
        Stream handle(source, false);
        uint64_t copied = 0;
        EXPECT_EQ(handle.CopyBytesTo(c.nullDest ? nullptr : dest, c.count,
                                     c.withCount ? &copied : nullptr),
                  c.result)
            << c.name;
        if (c.withCount) {
            EXPECT_EQ(copied, c.copied) << c.name;
        }
        // Whatever the outcome, the copy must leave no extra reference on the destination.
        EXPECT_EQ(Count(dest), 1u) << c.name;
        dest->Release();
    }
}

TEST(Stream, ShortWriteFailsCopyTo) {
    auto* source = new FakeStream(Bytes(100000));
    auto* dest = new FakeStream;
    dest->writeLimit = 4096;
    Stream handle(source, false);
    uint64_t copied = 0;
    EXPECT_FALSE(handle.CopyTo(dest, &copied));
    // The first block is read in full but 4096 bytes of it are taken, and the count follows the
    // destination and not the source.
    EXPECT_EQ(copied, 4096u);
    // Both temporary handles add a reference of their own, so the originals stay valid. The source
    // still has 34464 bytes after its first block, enough to make a write come up short again.
    EXPECT_FALSE(Stream(source, true).CopyToStream(Stream(dest, true)));
    EXPECT_EQ(Count(dest), 1u);
    dest->Release();
}

// The write roads of the handle, each sending data[from..] into the sink and answering the count
// it reports.
struct WriteRoad {
    const char* name;
    bool blocks;  // sends in 64 KB blocks, so a later write call can fail
    // A plain function pointer suffices because the lambdas below capture nothing.
    bool (*send)(const std::vector<uint8_t>& data, uint64_t from, IStream* sink, uint64_t& sent);
};

const WriteRoad kWriteRoads[] = {
    {"CopyTo", true,
     [](const std::vector<uint8_t>& data, uint64_t from, IStream* sink, uint64_t& sent) {
         // The memory stream begins at `from`, so a retry sends the remainder; the temporary lives
         // until the copy has returned.
         return MemStream::CreateOnBytes(data.data() + from, data.size() - from)
             .CopyTo(sink, &sent);
     }},
    {"CopyBytesTo", true,
     [](const std::vector<uint8_t>& data, uint64_t from, IStream* sink, uint64_t& sent) {
         return MemStream::CreateOnBytes(data.data() + from, data.size() - from)
             .CopyBytesTo(sink, data.size() - from, &sent);
     }},
    {"WriteCounted", false,
     [](const std::vector<uint8_t>& data, uint64_t from, IStream* sink, uint64_t& sent) {
         // Adds a reference for the temporary handle to drop, which leaves the sink's first one to
         // the test.
         return Stream(sink, true).WriteCounted(data.data() + from, data.size() - from, sent);
     }},
};

// A destination that fills up part-way through a write: the count reported is what arrived, so
// a retry after space is freed sends each byte once.
TEST(Stream, FailedWritesCountWhatArrivedAndARetryCompletesTheData) {
    // 150000 bytes make two full blocks and one of 18928, so a road that sends blocks reaches a
    // third write.
    const std::vector<uint8_t> data = Bytes(150000);
    struct Case {
        uint64_t capacity;
        int failAtWrite;
    } cases[] = {{0, 0},          {1, 0},          {4095, 0},      {65535, 0},
                 {65536, 0},      {65537, 0},      {102400, 0},    {149999, 0},
                 {UINT64_MAX, 1}, {UINT64_MAX, 2}, {UINT64_MAX, 3}};
    for (const auto& road : kWriteRoads) {
        for (const auto& c : cases) {
            // WriteCounted hands over the 150000 bytes in one call, so a second or third write
            // never comes to fail.
            if (c.failAtWrite > 1 && !road.blocks) continue;
            SCOPED_TRACE(testing::Message() << road.name << " capacity " << c.capacity
                                            << " failing write " << c.failAtWrite);
            auto* sink = new WexoTest::LimitedSink(c.capacity);
            sink->failAtWrite = c.failAtWrite;
            uint64_t sent = 0;
            EXPECT_FALSE(road.send(data, 0, sink, sent));
            // The count must match what the sink holds, since the retry below starts from it.
            EXPECT_EQ(sent, sink->bytes.size());

            // Lifts both limits, so the second attempt can run to the end.
            sink->capacity = UINT64_MAX;
            sink->failAtWrite = 0;
            uint64_t rest = 0;
            EXPECT_TRUE(road.send(data, sent, sink, rest));
            EXPECT_EQ(sent + rest, data.size());
            // Comparing the contents catches a byte sent twice or skipped, which the sum of the
            // counts could miss.
            EXPECT_TRUE(sink->bytes == data);
            sink->Release();
        }
    }
}

TEST(Stream, MoveAndCopyKeepCountsRight) {
    bool destroyed = false;
    auto* stream = new FakeStream({}, &destroyed);
    {
        Stream a(stream, false);
        Stream b = a;  // two handles, one reference each
        EXPECT_EQ(Count(stream), 2u);
        // Two references become one: b lets go of its own and takes over a's, and the stream must
        // survive in between.
        b = std::move(a);  // both hold the same stream
        EXPECT_EQ(Count(stream), 1u);
        EXPECT_FALSE(static_cast<bool>(a));
        Stream& alias = b;
        // Going through the alias, the handle must neither release the stream nor end up empty.
        b = std::move(alias);  // self-move
        EXPECT_EQ(Count(stream), 1u);
        EXPECT_TRUE(static_cast<bool>(b));
        // The clone raises the count to 2 for a moment, and the move assignment drops b's former
        // reference.
        b = b.Clone();  // the fake cannot clone: a second handle to the same stream
        EXPECT_EQ(Count(stream), 1u);
        Stream c(std::move(b));
        EXPECT_EQ(Count(stream), 1u);
        Stream& self = c;  // a self-assignment the compiler does not flag
        c = self;
        EXPECT_EQ(Count(stream), 1u);
        Stream d;
        // Attach adds nothing, so until the next line c and d both rely on one reference. That
        // holds because neither handle lets go in between.
        d.Attach(stream);
        stream->AddRef();  // d adopted a reference that c still owns
        EXPECT_EQ(Count(stream), 2u);
        EXPECT_FALSE(destroyed);
    }
    // Leaving the block releases the references of c and d, the last two.
    EXPECT_TRUE(destroyed);
}

TEST(Stream, CloneFallsBackToTheSameStream) {
    auto* stream = new FakeStream;
    Stream handle(stream, false);
    Stream clone = handle.Clone();
    // It is the same object and not a copy, so both handles also share one position.
    EXPECT_EQ(static_cast<IStream*>(clone), static_cast<IStream*>(stream));
    EXPECT_EQ(Count(stream), 2u);
}

TEST(Stream, ReadAppend) {
    struct Case {
        size_t available;
        uint64_t count;
        size_t appended;
    } cases[] = {{4, 10, 4}, {200000, 150000, 150000}, {70000, 150000, 70000}, {0, 5, 0}};
    for (const auto& c : cases) {
        auto* stream = new FakeStream(Bytes(c.available));
        // Limits a read to 5000 bytes, so the large rows need many reads to fill.
        stream->readLimit = 5000;
        Stream handle(stream, false);
        // The two bytes already there show that data is added behind them and does not replace
        // them.
        std::vector<uint8_t> bytes = {9, 9};
        ASSERT_TRUE(handle.ReadAppend(bytes, c.count)) << c.count;
        ASSERT_EQ(bytes.size(), 2 + c.appended) << c.count;
        EXPECT_TRUE(std::equal(bytes.begin() + 2, bytes.end(), Bytes(c.appended).begin()));
    }
    // One small and one large count, both failing at the first read, must bring the vector back to
    // its old size.
    for (uint64_t count : {10u, 100000u}) {
        auto* stream = new FakeStream(Bytes(10));
        stream->failReads = true;
        Stream handle(stream, false);
        std::vector<uint8_t> bytes = {9, 9};
        EXPECT_FALSE(handle.ReadAppend(bytes, count));
        EXPECT_EQ(bytes.size(), 2u);
    }
}

TEST(Stream, CapabilitiesFromStat) {
    struct Case {
        DWORD mode;
        bool failStat;
        bool canRead, canWrite;
    } cases[] = {{STGM_READ, false, true, false},
                 {STGM_WRITE, false, false, true},
                 {STGM_READWRITE, false, true, true},
                 {STGM_READWRITE | STGM_SHARE_EXCLUSIVE, false, true, true},
                 {STGM_READ | 0x4, false, false, false},
                 {STGM_WRITE, true, true, true}};
    for (const auto& c : cases) {
        auto* stream = new FakeStream;
        stream->mode = c.mode;
        stream->failStat = c.failStat;
        Stream handle(stream, false);
        EXPECT_EQ(handle.CanRead(), c.canRead) << c.mode;
        EXPECT_EQ(handle.CanWrite(), c.canWrite) << c.mode;
    }
    auto* stream = new FakeStream;
    stream->canSeek = false;
    // The temporary handle adopts the one reference and destroys the stream at the end of the
    // statement.
    EXPECT_FALSE(Stream(stream, false).CanSeek());
}

TEST(Stream, Sizes) {
    auto* stream = new FakeStream(Bytes(100));
    Stream handle(stream, false);
    EXPECT_EQ(handle.GetSize(), 100u);
    stream->position_ = 30;
    EXPECT_EQ(handle.GetPosition(), 30u);
    EXPECT_EQ(handle.GetRemainingSize(), 70u);
    // The position is 30 past the end, and the remainder must be 0 and not an unsigned wrap.
    stream->position_ = 130;
    EXPECT_EQ(handle.GetRemainingSize(), 0u);
    // Without a Stat the size counts as 0, and so nothing remains either.
    stream->failStat = true;
    EXPECT_EQ(handle.GetSize(), 0u);
    EXPECT_EQ(handle.GetRemainingSize(), 0u);
}
