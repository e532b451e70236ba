#include "foundation/streams/binary_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/logging.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_base.h"
#include "tests/child_process.h"
#include "tests/limited_sink.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Wide;

using WexoPlatform::WexoStringT;
using WexoUtils::Stream;
using WexoUtils::Serialization::BufferedReader;
using WexoUtils::Serialization::StreamIO;

using Bytes = std::vector<uint8_t>;

// A byte source that counts what it is asked for, so tests can see that nothing past the end
// was requested and no huge request was made. After its bytes come `zeros` zero bytes that it
// does not hold.
class CountingIO : public WexoUtils::Serialization::IBaseIO {
public:
    explicit CountingIO(Bytes bytes, uint64_t zeros = 0)
        : bytes_(std::move(bytes)), zeros_(zeros) {}
    bool Read(void* data, uint64_t size, uint64_t& read) override {
        largestRequest = std::max(largestRequest, size);
        read = std::min<uint64_t>(size, bytes_.size() + zeros_ - position_);
        auto* out = static_cast<uint8_t*>(data);
        const uint64_t held =
            position_ < bytes_.size() ? std::min(read, bytes_.size() - position_) : 0;
        std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(position_), held, out);
        std::memset(out + held, 0, read - held);
        position_ += read;
        return true;
    }
    bool ReadExact(void* data, uint64_t size) override {
        uint64_t read = 0;
        return Read(data, size, read) && read == size;
    }
    bool WriteCounted(const void*, uint64_t, uint64_t& written) override {
        written = 0;
        return false;
    }
    bool Write(const void*, uint64_t) override { return false; }
    uint64_t GetPosition() override { return position_; }
    uint64_t Seek(int64_t, uint32_t) override { return position_; }

    uint64_t largestRequest = 0;

private:
    Bytes bytes_;
    uint64_t zeros_;
    uint64_t position_ = 0;
};

// The count in front of a string is believed only as far as the bytes are there, and only the
// text before the first NUL is kept: a huge count over zeros costs no memory (a child under an
// address-space limit shows it), text before the NUL comes through.
TEST(BufferedReader, ReadStringMemoryFollowsTheTextKept) {
    constexpr uint32_t kUnits = 1u << 28;  // 512 MiB of units, beyond the child's limit
    const struct {
        Bytes head;  // after the count
        const wchar_t* text;
    } cases[] = {{{}, L""}, {{'a', 0, 'b', 0, 0, 0, 'c', 0}, L"ab"}};
    for (const auto& c : cases) {
        const std::string answer = WexoTest::RunInChild(
            [&]() -> std::string {
                Bytes bytes = {0, 0, 0, 0x10};  // 2^28, little-endian
                bytes.insert(bytes.end(), c.head.begin(), c.head.end());
                CountingIO io(bytes, 2ull * kUnits - c.head.size());
                BufferedReader reader(&io);
                WexoStringT<wchar_t> out;
                if (!reader.ReadString(out)) return "the read failed";
                if (Wide(out) != c.text) return "wrong text";
                if (io.GetPosition() != 4 + 2ull * kUnits) return "the units were not all read";
                return {};
            },
            64u << 20);
        EXPECT_EQ(answer, "") << Wide(WexoStringT<wchar_t>(c.text));
    }
}

TEST(BufferedReader, ReadStringExamples) {
    struct Case {
        Bytes bytes;
        std::wstring text;
        uint64_t consumed;
    } cases[] = {
        {{3, 0, 0, 0, 'A', 0, 0, 0, 'B', 0, 'z'}, L"A", 10},  // cut at the NUL, all units read
        {{0, 0, 0, 0, 'x'}, L"", 4},                          // a zero count reads only the count
        {{2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600", 8},
        {{2, 0, 0, 0, 0xE9, 0x00, 0xAC, 0x20}, L"\u00E9\u20AC", 8},
    };
    for (const auto& c : cases) {
        CountingIO io(c.bytes);
        BufferedReader reader(&io);
        WexoStringT<wchar_t> out = L"old";
        EXPECT_TRUE(reader.ReadString(out));
        EXPECT_EQ(Wide(out), c.text);
        EXPECT_EQ(io.GetPosition(), c.consumed);
    }
}

TEST(BufferedReader, TruncatedInputFailsAndStaysFailed) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"short count", {3, 0}},
        {"short units", {3, 0, 0, 0, 'A', 0, 'B'}},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        CountingIO io(c.bytes);
        BufferedReader reader(&io);
        WexoStringT<wchar_t> out = L"old";
        EXPECT_FALSE(reader.ReadString(out)) << c.what;
        EXPECT_TRUE(out.IsEmpty()) << c.what;
        EXPECT_FALSE(reader.IsGood());
        const uint64_t position = io.GetPosition();
        uint8_t byte;
        EXPECT_FALSE(reader.Read(&byte, 1));
        EXPECT_FALSE(reader.ReadString(out));
        EXPECT_EQ(io.GetPosition(), position) << c.what << ": read after the failure";
    }
}

TEST(BufferedReader, HugeCountIsRefusedWithoutHugeAllocation) {
    // 0x7FFFFFF0 units claimed, four present: the reader must ask in bounded pieces.
    CountingIO io({0xF0, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0, 'c', 0, 'd', 0});
    BufferedReader reader(&io);
    WexoStringT<wchar_t> out;
    EXPECT_FALSE(reader.ReadString(out));
    EXPECT_LE(io.largestRequest, 65536u);

    // A count that no string could hold fails before reading any unit.
    CountingIO beyond({0xFF, 0xFF, 0xFF, 0xFF, 'a', 0});
    BufferedReader reader2(&beyond);
    EXPECT_FALSE(reader2.ReadString(out));
    EXPECT_EQ(beyond.GetPosition(), 4u);
}

TEST(BufferedReader, ReadsExactCounts) {
    CountingIO io({1, 2, 3, 4, 5});
    BufferedReader reader(&io);
    uint8_t buffer[4] = {};
    EXPECT_TRUE(reader.Read(buffer, 3));
    EXPECT_EQ(buffer[2], 3);
    EXPECT_TRUE(reader.Read(buffer, 0));
    EXPECT_FALSE(reader.Read(buffer, 3));
    EXPECT_FALSE(reader.Read(buffer, 0));
}

// A sink that cannot seek; it records what reaches it and can be told to refuse writes.
class ForwardSink : public WexoUtils::StreamBase {
public:
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (refuse) return E_FAIL;
        const auto* p = static_cast<const uint8_t*>(pv);
        bytes->insert(bytes->end(), p, p + cb);
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    bool CanSeek() override { return false; }

    Bytes* bytes = nullptr;
    bool refuse = false;
};

TEST(StreamIO, SeekableStreamIsWrittenDirectly) {
    std::vector<unsigned char> target;
    StreamIO io(WexoUtils::MemStream::CreateOnVector(&target));
    EXPECT_TRUE(io.Write("abcd", 4));
    EXPECT_EQ(target.size(), 4u);
    EXPECT_EQ(io.GetPosition(), 4u);
    EXPECT_EQ(io.Seek(1, STREAM_SEEK_SET), 1u);
    char c = 0;
    EXPECT_TRUE(io.ReadExact(&c, 1));
    EXPECT_EQ(c, 'b');
    EXPECT_TRUE(io.Flush());
}

TEST(StreamIO, NonSeekableTargetGetsEverythingAtOnce) {
    Bytes received;
    auto* sink = new ForwardSink;
    sink->bytes = &received;
    {
        StreamIO io(Stream(sink, true));
        EXPECT_TRUE(io.Write("header", 6));
        EXPECT_EQ(io.Seek(0, STREAM_SEEK_SET), 0u);
        EXPECT_TRUE(io.Write("H", 1));
        EXPECT_TRUE(received.empty());
    }
    EXPECT_EQ(std::string(received.begin(), received.end()), "Header");
    sink->Release();
}

TEST(StreamIO, FlushReportsFailureAndResumes) {
    Bytes received;
    auto* sink = new ForwardSink;
    sink->bytes = &received;
    sink->refuse = true;
    {
        StreamIO io(Stream(sink, true));
        EXPECT_TRUE(io.Write("one", 3));
        EXPECT_FALSE(io.Flush());
        sink->refuse = false;
        EXPECT_TRUE(io.Flush());
        EXPECT_EQ(io.GetPosition(), 3u);
        EXPECT_TRUE(io.Write("two", 3));
        EXPECT_TRUE(io.Flush());
        EXPECT_TRUE(io.Flush());
    }
    EXPECT_EQ(std::string(received.begin(), received.end()), "onetwo");
    sink->Release();
}

// A target that fills up part-way through a flush: the flushed count follows what arrived, so
// the flush after space is freed leaves exactly the bytes written, each once.
TEST(StreamIO, FlushAfterAFullTargetLeavesExactlyTheBytesWritten) {
    Bytes data(150000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    struct Case {
        uint64_t capacity;
        int failAtWrite;
    } cases[] = {{0, 0},      {1, 0},      {4096, 0},       {65536, 0},      {65537, 0},
                 {102400, 0}, {149999, 0}, {UINT64_MAX, 1}, {UINT64_MAX, 2}, {UINT64_MAX, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "capacity " << c.capacity << " failing write " << c.failAtWrite);
        auto* sink = new WexoTest::LimitedSink(c.capacity, false);
        sink->failAtWrite = c.failAtWrite;
        {
            StreamIO io(Stream(sink, true));
            ASSERT_TRUE(io.Write(data.data(), data.size()));
            EXPECT_FALSE(io.Flush());
            EXPECT_LT(sink->bytes.size(), data.size());
            sink->capacity = UINT64_MAX;
            sink->failAtWrite = 0;
            EXPECT_TRUE(io.Flush());
            EXPECT_EQ(io.GetPosition(), data.size());
        }
        EXPECT_TRUE(sink->bytes == data);
        sink->Release();
    }
}

std::string g_logged;

bool CaptureLog(int, const char*, int, size_t, const WexoUtils::LogLine& text) {
    g_logged += text;
    return true;
}

TEST(StreamIO, DestructorLogsWhatItCannotDeliver) {
    Bytes received;
    auto* sink = new ForwardSink;
    sink->bytes = &received;
    sink->refuse = true;
    const auto old = WexoUtils::GetLogMessageHandler();
    WexoUtils::SetLogMessageHandler(CaptureLog);
    g_logged.clear();
    {
        StreamIO io(Stream(sink, true));
        EXPECT_TRUE(io.Write("lost", 4));
    }
    WexoUtils::SetLogMessageHandler(old);
    EXPECT_NE(g_logged.find("StreamIO"), std::string::npos) << g_logged;
    EXPECT_TRUE(received.empty());
    sink->Release();
}

}  // namespace
