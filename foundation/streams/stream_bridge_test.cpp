/*
 * Tests both directions of the bridge against small fakes. FakeManagedStream is an in-memory
 * managed stream whose failure texts can be changed between calls, and FailingStream is a native
 * one that refuses reads and writes; MemStream serves where a working native stream is needed.
 * Many checks go through the Stream handle and drop to the raw IStream where the exact status
 * matters. Lifetimes are checked with a weak pointer on the managed side and with the reference
 * count on the native side.
 */
#include "foundation/streams/stream_bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "foundation/streams/mem_stream.h"
#include "platform/clr/exception.h"

namespace WexoInterop {
namespace {

// A managed stream over bytes; `failWith` makes every call throw an input/output exception,
// `failNative` a standard exception with that UTF-8 text.
class FakeManagedStream final : public Platform::Clr::Stream {
public:
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    bool canRead = true, canWrite = true;
    std::u16string failWith;
    std::string failNative;

    bool CanRead() override { return canRead; }
    bool CanSeek() override { return true; }
    bool CanWrite() override { return canWrite; }
    void Flush() override {}
    int64_t Length() override {
        // Throwing from here is what lets a test make Stat fail, because Stat asks for the length.
        Fail();
        return static_cast<int64_t>(bytes.size());
    }
    int64_t Position() override { return position; }
    void SetPosition(int64_t p) override { position = p; }
    int64_t Seek(int64_t offset, Platform::Clr::SeekOrigin origin) override {
        Fail();
        const int64_t base = origin == Platform::Clr::SeekOrigin::Begin ? 0
                             : origin == Platform::Clr::SeekOrigin::Current
                                 ? position
                                 : static_cast<int64_t>(bytes.size());
        return position = base + offset;
    }
    void SetLength(int64_t length) override { bytes.resize(static_cast<size_t>(length)); }
    int32_t Read(std::vector<uint8_t>& buffer, int32_t offset, int32_t count) override {
        Fail();
        // At the end of the bytes n is 0, which ends the handle's reading loop.
        const int32_t n = static_cast<int32_t>(
            std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) - position));
        std::copy_n(bytes.begin() + position, n, buffer.begin() + offset);
        position += n;
        return n;
    }
    void Write(const std::vector<uint8_t>& buffer, int32_t offset, int32_t count) override {
        Fail();
        // Grows the vector when the write passes its end, and otherwise overwrites in place.
        if (static_cast<size_t>(position + count) > bytes.size())
            bytes.resize(static_cast<size_t>(position + count));
        std::copy_n(buffer.begin() + offset, count, bytes.begin() + position);
        position += count;
    }

private:
    void Fail() {
        // failWith wins when both texts are set.
        if (!failWith.empty()) throw Platform::Clr::IOException(failWith);
        if (!failNative.empty()) throw std::runtime_error(failNative);
    }
};

TEST(ManagedStreamWrapper, CreateWithoutAStreamGivesAnEmptyHandle) {
    EXPECT_FALSE(ManagedStreamWrapper::Create(nullptr));
}

TEST(ManagedStreamWrapper, ReadsWritesAndSeeksTheManagedStream) {
    auto managed = std::make_shared<FakeManagedStream>();
    WexoUtils::Stream stream = ManagedStreamWrapper::Create(managed);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream.Write("hello world", 11));
    EXPECT_EQ(std::string(managed->bytes.begin(), managed->bytes.end()), "hello world");
    EXPECT_EQ(stream.Seek(6, 0), 6u);
    char word[5];
    ASSERT_TRUE(stream.ReadExact(word, 5));
    EXPECT_EQ(std::string(word, 5), "world");
    // The read left the position at 11, the end of the text; 5 back from the end is 6 again.
    EXPECT_EQ(stream.Seek(-5, 2), 6u);
    ULARGE_INTEGER position{};
    // Called on the IStream itself because the handle's Seek answers 0 for a failure too, so a 0
    // from it would not prove success.
    EXPECT_EQ(static_cast<IStream*>(stream)->Seek(MakeLargeInteger(4), 5, &position),
              S_OK);  // unknown origin
    EXPECT_EQ(position.QuadPart, 0u);
    EXPECT_EQ(managed->position, 0);
    EXPECT_TRUE(stream.CanSeek());
    // A null buffer is refused before the managed stream is called.
    EXPECT_EQ(static_cast<IStream*>(stream)->Read(nullptr, 1, nullptr), E_FAIL);
}

TEST(ManagedStreamWrapper, StatReportsLengthAndMode) {
    struct Case {
        bool canRead, canWrite;
        DWORD mode;
    } cases[] = {{true, true, STGM_READWRITE}, {false, true, STGM_WRITE}, {true, false, STGM_READ}};
    for (const Case& c : cases) {
        auto managed = std::make_shared<FakeManagedStream>();
        managed->bytes.resize(42);
        managed->canRead = c.canRead;
        managed->canWrite = c.canWrite;
        WexoUtils::Stream stream = ManagedStreamWrapper::Create(managed);
        STATSTG stat{};
        ASSERT_EQ(static_cast<IStream*>(stream)->Stat(&stat, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(stat.type, STGTY_STREAM);
        EXPECT_EQ(stat.cbSize.QuadPart, 42u);
        // STGM_SIMPLE is expected in each case because Stat builds the mode from it and the
        // managed stream's two abilities.
        EXPECT_EQ(stat.grfMode, STGM_SIMPLE | c.mode);
    }
}

TEST(ManagedStreamWrapper, ManagedExceptionsBecomeEFailWithTheirMessage) {
    auto managed = std::make_shared<FakeManagedStream>();
    managed->failWith = u"disk w\u00e4s removed";
    WexoUtils::Stream stream = ManagedStreamWrapper::Create(managed);
    IStream* native = stream;
    char byte = 0;
    ULONG count = 0;
    EXPECT_EQ(native->Read(&byte, 1, &count), E_FAIL);
    EXPECT_STREQ(stream.GetLastErrorMessage().GetString(), L"disk w\u00e4s removed");
    // A new text before the next call shows that the stored one is replaced and not left over from
    // the read.
    managed->failWith = u"no writes";
    EXPECT_EQ(native->Write(&byte, 1, &count), E_FAIL);
    EXPECT_STREQ(stream.GetLastErrorMessage().GetString(), L"no writes");
    managed->failWith = u"no seeks";
    EXPECT_EQ(native->Seek(MakeLargeInteger(0), 0, nullptr), E_FAIL);
    EXPECT_STREQ(stream.GetLastErrorMessage().GetString(), L"no seeks");
    STATSTG stat{};
    // STATFLAG_DEFAULT makes the base allocate a name before the length throws, so the null
    // pointer below shows that the name was given back.
    EXPECT_EQ(native->Stat(&stat, STATFLAG_DEFAULT), E_FAIL);
    EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST(ManagedStreamWrapper, StandardExceptionsBecomeEFailWithTheirUtf8Text) {
    auto managed = std::make_shared<FakeManagedStream>();
    // The bytes C3 A9 must arrive as U+00E9 and F0 9F 98 80 as U+1F600, which widening byte by
    // byte would not give.
    managed->failNative = "caf\xC3\xA9 \xF0\x9F\x98\x80";
    WexoUtils::Stream stream = ManagedStreamWrapper::Create(managed);
    IStream* native = stream;
    char byte = 0;
    EXPECT_EQ(native->Read(&byte, 1, nullptr), E_FAIL);
    EXPECT_STREQ(stream.GetLastErrorMessage().GetString(), L"caf\u00e9 \U0001F600");
}

TEST(ManagedStreamWrapper, KeepsTheManagedStreamAliveWithoutClosingIt) {
    auto managed = std::make_shared<FakeManagedStream>();
    std::weak_ptr<FakeManagedStream> watch = managed;
    WexoUtils::Stream stream = ManagedStreamWrapper::Create(managed);
    // From here the wrapper holds the sole strong reference, so the weak pointer tells whether the
    // wrapper still keeps the stream.
    managed.reset();
    EXPECT_FALSE(watch.expired());
    // Replacing the handle drops the wrapper's last reference, and the managed stream goes with
    // the wrapper.
    stream = WexoUtils::Stream();
    EXPECT_TRUE(watch.expired());
}

// A native stream whose reads and writes fail, with or without a text.
class FailingStream final : public WexoUtils::StreamBase {
public:
    // The pointer is kept and not the text, so the characters must outlive the stream; the tests
    // pass literals or null.
    explicit FailingStream(const wchar_t* message) : message_(message) {}
    HRESULT Read(void*, ULONG, ULONG*) override { return Fail(); }
    HRESULT Write(const void*, ULONG, ULONG*) override { return Fail(); }

private:
    HRESULT Fail() {
        // Without a text the stored error stays empty, and the managed exception must then carry
        // an empty message.
        if (message_) SetLastErrorMessage(message_);
        return E_FAIL;
    }
    const wchar_t* message_;
};

TEST(StreamWrapper, ReadsSeeksAndWritesTheNativeStream) {
    std::vector<unsigned char> bytes;
    for (char c : std::string("0123456789abcdefghij"))
        bytes.push_back(static_cast<unsigned char>(c));
    WexoUtils::Stream native = WexoUtils::MemStream::CreateOnVector(&bytes);
    StreamWrapper wrapper(native);
    std::vector<uint8_t> buffer(8, '.');
    // Five bytes go to indexes 2 to 6, so the dots at 0, 1 and 7 must survive.
    EXPECT_EQ(wrapper.Read(buffer, 2, 5), 5);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "..01234.");
    // The read left the position at 5, so 10 further is 15.
    EXPECT_EQ(wrapper.Seek(10, Platform::Clr::SeekOrigin::Current), 15);
    EXPECT_EQ(wrapper.Position(), 15);
    EXPECT_EQ(wrapper.Length(), 20);
    EXPECT_TRUE(wrapper.CanRead());
    EXPECT_TRUE(wrapper.CanSeek());
    wrapper.SetPosition(0);
    // Starts at index 1 of the array, so Y and Z replace the 0 and 1 at the front and the 2 stays.
    wrapper.Write(std::vector<uint8_t>{'X', 'Y', 'Z'}, 1, 2);
    EXPECT_EQ(wrapper.Seek(0, static_cast<Platform::Clr::SeekOrigin>(9)), 0);
    EXPECT_EQ(wrapper.Read(buffer, 0, 3), 3);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "YZ2");
    // 6 + 3 is 9, one more than the buffer holds.
    EXPECT_THROW(wrapper.Read(buffer, 6, 3), Platform::Clr::ArgumentException);
    EXPECT_THROW(wrapper.Read(buffer, -1, 1), Platform::Clr::ArgumentException);
}

TEST(StreamWrapper, NativeFailuresThrowTheInputOutputExceptionWithTheNativeText) {
    struct Case {
        const wchar_t* native;
        std::u16string managed;
    } cases[] = {{L"sector \u00fcnreadable", u"sector \u00fcnreadable"}, {nullptr, u""}};
    for (const Case& c : cases) {
        WexoUtils::Stream native(new FailingStream(c.native), false);
        StreamWrapper wrapper(native);
        std::vector<uint8_t> buffer(4);
        try {
            wrapper.Read(buffer, 0, 4);
            ADD_FAILURE() << "no exception";
        } catch (const Platform::Clr::IOException& e) {
            EXPECT_EQ(e.Message(), c.managed);
            EXPECT_EQ(e.HResult(), Platform::Clr::COR_E_IO);
        }
        EXPECT_THROW(wrapper.Write(buffer, 0, 4), Platform::Clr::IOException);
    }
}

TEST(StreamWrapper, DisposeReleasesTheNativeStreamOnce) {
    WexoUtils::Stream native = WexoUtils::MemStream::Create(16);
    IStream* raw = native;
    auto wrapper = std::make_unique<StreamWrapper>(raw);
    // Release returns the count that is left, so a matched pair reads the count without changing
    // it. The handle `native` keeps raw valid throughout.
    auto count = [raw] {
        raw->AddRef();
        return raw->Release();
    };
    // One reference belongs to the handle and one to the wrapper.
    EXPECT_EQ(count(), 2u);
    wrapper->Dispose();
    EXPECT_EQ(count(), 1u);
    // The wrapper's pointer is already null, so neither this call nor the destructor takes the
    // count below 1.
    wrapper->Dispose();
    wrapper.reset();  // the destructor disposes too
    EXPECT_EQ(count(), 1u);
    StreamWrapper empty(nullptr);
    EXPECT_TRUE(empty.CanRead() && empty.CanWrite() && empty.CanSeek());
    EXPECT_EQ(empty.Length(), 0);
    empty.Flush();
}

}  // namespace
}  // namespace WexoInterop
