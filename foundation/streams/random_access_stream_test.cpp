/*
 * Reads a forward-only source through the caching stream and checks how much the source is asked
 * for, what can be replayed from the cache, and what stays readable after the source fails. The
 * fake source exposes counters and failure settings, so tests keep a raw pointer to it beside the
 * handle under test. The fixture holds its own reference for that pointer; the test that builds
 * its own source relies on the stream to keep it alive.
 */
#include "foundation/streams/random_access_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/streams/stream_base.h"

namespace {

using WexoUtils::RandomAccessStream;
using WexoUtils::Stream;

// A forward-only source of `size` bytes (byte i holds i % 251) that records every read.
class ForwardSource : public WexoUtils::StreamBase {
public:
    explicit ForwardSource(uint64_t size) : size_(size) {}
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // Failing calls are counted too, but they move neither position_ nor delivered. With
        // failingRead at 0 no call matches, because the count is already 1 on the first.
        if (++reads == failingRead) return E_FAIL;
        const uint64_t n = std::min<uint64_t>({cb, size_ - position_, largestRead});
        auto* out = static_cast<uint8_t*>(pv);
        for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((position_ + i) % 251);
        position_ += n;
        delivered += n;
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT Stat(STATSTG* st, DWORD flag) override {
        const HRESULT hr = StreamBase::Stat(st, flag);
        // The base fills the record; the real size has to be put in for size queries to see it.
        if (SUCCEEDED(hr)) st->cbSize.QuadPart = size_;
        return hr;
    }
    bool CanSeek() override { return false; }

    int reads = 0;
    uint64_t delivered = 0;
    int failingRead = 0;  // this call (counted from 1) fails once
    uint64_t largestRead = UINT64_MAX;

private:
    uint64_t size_;
    uint64_t position_ = 0;
};

class RandomAccessStreamTest : public testing::Test {
protected:
    void SetUp() override {
        source_ = new ForwardSource(5000);
        // The handle adds its own reference, so source_ stays valid until TearDown releases the
        // fixture's.
        stream_ = RandomAccessStream::Create(Stream(source_, true));
    }
    void TearDown() override {
        stream_ = Stream();
        source_->Release();
    }
    static void ExpectPattern(const std::vector<uint8_t>& bytes, uint64_t from) {
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], static_cast<uint8_t>((from + i) % 251)) << "at " << from + i;
    }
    ForwardSource* source_ = nullptr;
    Stream stream_;
};

TEST_F(RandomAccessStreamTest, FillsWholePagesAndServesSeeksBackFromTheCache) {
    std::vector<uint8_t> bytes(10);
    uint64_t read = 0;
    ASSERT_TRUE(stream_.Read(bytes.data(), 10, read));
    EXPECT_EQ(read, 10u);
    // Ten bytes round up to one page: (10 + 4095) / 4096 * 4096 = 4096.
    EXPECT_EQ(source_->delivered, 4096u);
    ExpectPattern(bytes, 0);

    // Reading 10 bytes from here ends at 4100, past the 4096 cached, so a second page is requested
    // and the source runs out within it.
    EXPECT_EQ(stream_.Seek(4090, STREAM_SEEK_SET), 4090u);
    ASSERT_TRUE(stream_.Read(bytes.data(), 10, read));
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(source_->delivered, 5000u);  // the remaining 904 bytes
    ExpectPattern(bytes, 4090);

    const int readsBefore = source_->reads;
    EXPECT_TRUE(stream_.SeekToBegin());
    std::vector<uint8_t> all(5000);
    ASSERT_TRUE(stream_.Read(all.data(), all.size(), read));
    EXPECT_EQ(read, 5000u);
    ExpectPattern(all, 0);
    EXPECT_EQ(source_->reads, readsBefore) << "a seek back must not touch the source";
}

TEST_F(RandomAccessStreamTest, ReadingPastTheEndGivesWhatExists) {
    // The seek itself reads nothing. The read that follows has to fill the cache from 0 up to
    // here, since the source cannot skip.
    EXPECT_EQ(stream_.Seek(4995, STREAM_SEEK_SET), 4995u);
    std::vector<uint8_t> bytes(100);
    IStream* raw = stream_;
    ULONG read = 0;
    EXPECT_EQ(raw->Read(bytes.data(), 100, &read), S_OK);
    EXPECT_EQ(read, 5u);
    bytes.resize(read);
    ExpectPattern(bytes, 4995);
    EXPECT_EQ(raw->Read(bytes.data(), 100, &read), S_OK);
    EXPECT_EQ(read, 0u);

    EXPECT_EQ(stream_.Seek(9000, STREAM_SEEK_SET), 9000u);
    EXPECT_EQ(raw->Read(bytes.data(), 1, &read), S_OK);
    EXPECT_EQ(read, 0u);
}

// The source moves on past bytes that a failed fill could not keep; a later read must not serve
// the bytes that follow them at the wrong position.
TEST(RandomAccessStream, AFailedFillIsFinalBeyondTheCache) {
    auto* source = new ForwardSource(20000);
    // Hands over the only reference, so source is usable just as long as stream lives.
    Stream stream = RandomAccessStream::Create(Stream(source, false));
    std::vector<uint8_t> bytes(10);
    uint64_t read = 0;
    ASSERT_TRUE(stream.Read(bytes.data(), 10, read));  // caches the first page
    source->largestRead = 1000;
    // The next page needs 4,096 bytes in calls of at most 1,000: two succeed and the third fails.
    source->failingRead = source->reads + 3;  // after 2,000 more bytes
    EXPECT_EQ(stream.Seek(4096, STREAM_SEEK_SET), 4096u);
    IStream* raw = stream;
    ULONG got = 0;
    EXPECT_EQ(raw->Read(bytes.data(), 10, &got), E_FAIL);
    EXPECT_EQ(stream.GetPosition(), 4096u);
    // The source would answer again now, but from byte 6096 on. Serving that at position 4096
    // would be wrong data, so the read must keep failing.
    EXPECT_EQ(raw->Read(bytes.data(), 10, &got), E_FAIL);

    // What was cached before the failure is still served.
    EXPECT_TRUE(stream.SeekToBegin());
    std::vector<uint8_t> page(4096);
    // Asks for exactly what is cached, so the fill succeeds before the earlier failure is
    // considered.
    ASSERT_TRUE(stream.Read(page.data(), page.size(), read));
    EXPECT_EQ(read, 4096u);
    for (size_t i = 0; i < page.size(); ++i) ASSERT_EQ(page[i], i % 251) << "at " << i;
}

TEST_F(RandomAccessStreamTest, ReadOnlyAndStatOfTheSource) {
    IStream* raw = stream_;
    ULONG written = 0;
    EXPECT_EQ(raw->Write("x", 1, &written), STG_E_ACCESSDENIED);
    // Nothing has been read yet, so this size can only come from the source's record, not from the
    // cache.
    EXPECT_EQ(stream_.GetSize(), 5000u);
    EXPECT_TRUE(stream_.CanSeek());
}

}  // namespace
