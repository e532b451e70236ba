/*
 * Checks the stream digest against published MD5 values and against libcrypto's one-shot digest of
 * the same bytes. Two scripted streams stand in for awkward sources: one delivers small pieces or
 * fails at a chosen position, the other reports more bytes than it was asked for. Both count their
 * live instances through a reference to a test variable, which shows whether the call released
 * them.
 */
#include "containers/fonts/stream_md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_base.h"

namespace {

std::string Hex(const uint8_t (&digest)[16]) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string OneShotMd5(const std::string& data) {
    uint8_t digest[16];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    return Hex(digest);
}

// Serves `data` a few bytes a read, then fails every read when `failAt` is reached; counts its
// live instances so a test sees it released.
class ScriptedStream : public WexoUtils::StreamBase {
public:
    // The counter is held by reference, so the test's variable has to be declared before the
    // stream and outlive it.
    ScriptedStream(std::string data, size_t chunk, size_t failAt, int& live)
        : data_(std::move(data)), chunk_(chunk), failAt_(failAt), live_(live) {
        ++live_;
    }
    ~ScriptedStream() override { --live_; }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // The position is tested before the read and not during it, so a read that begins below
        // failAt still succeeds when it ends beyond it.
        if (position_ >= failAt_) return STG_E_READFAULT;
        // At the end of the data n is 0 and the call still succeeds, which is how the stream
        // signals its end.
        const size_t n = std::min({static_cast<size_t>(cb), chunk_, data_.size() - position_});
        std::memcpy(pv, data_.data() + position_, n);
        position_ += n;
        *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }

private:
    std::string data_;
    size_t chunk_;
    size_t failAt_;
    size_t position_ = 0;
    int& live_;
};

// Fills what it is asked for but reports one byte more.
class OverReportingStream : public WexoUtils::StreamBase {
public:
    explicit OverReportingStream(int& live) : live_(live) { ++live_; }
    ~OverReportingStream() override { --live_; }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        std::memset(pv, 'x', cb);
        *pcbRead = cb + 1;
        return S_OK;
    }

private:
    int& live_;
};

// Seven is odd, so the values run through all 256 bytes before they repeat: 3, 10, 17 and so on,
// zero bytes included.
std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return data;
}

}  // namespace

TEST(ComputeStreamMd5, Rfc1321TestSuite) {
    struct Case {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        WexoUtils::Stream stream =
            WexoUtils::MemStream::CreateFromCopy(c.input, std::strlen(c.input));
        uint8_t digest[16];
        ASSERT_TRUE(ComputeStreamMd5(stream, digest)) << c.input;
        EXPECT_EQ(c.digest, Hex(digest)) << c.input;
        EXPECT_FALSE(stream);
    }
}

// Block edges and streams that deliver less than asked, against libcrypto's one-shot digest.
TEST(ComputeStreamMd5, AnySizeAndReadPatternMatchesTheOneShotDigest) {
    // The sizes lie just below, at and just above one block, at two blocks, and at 5000 = 4 * 1024
    // + 904 with a partial last block. The chunk of 100000 is cut to what each read asks for.
    for (const size_t size : {1023u, 1024u, 1025u, 2048u, 5000u}) {
        for (const size_t chunk : {1u, 7u, 1024u, 100000u}) {
            int live = 0;
            const std::string data = Pattern(size);
            // No position reaches SIZE_MAX, so this stream never fails.
            WexoUtils::Stream stream(new ScriptedStream(data, chunk, SIZE_MAX, live), false);
            uint8_t digest[16];
            ASSERT_TRUE(ComputeStreamMd5(stream, digest));
            EXPECT_EQ(OneShotMd5(data), Hex(digest)) << size << " bytes by " << chunk;
            EXPECT_EQ(0, live);
        }
    }
}

TEST(ComputeStreamMd5, StartsAtTheCurrentPosition) {
    WexoUtils::Stream stream = WexoUtils::MemStream::CreateFromCopy("xxabc", 5);
    // Skips "xx", so the digest has to be that of "abc" alone.
    stream.Seek(2, STREAM_SEEK_SET);
    uint8_t digest[16];
    ASSERT_TRUE(ComputeStreamMd5(stream, digest));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(digest));
}

TEST(ComputeStreamMd5, FailuresAnswerFalseAndStillReleaseTheStream) {
    uint8_t digest[16];
    WexoUtils::Stream empty;
    EXPECT_FALSE(ComputeStreamMd5(empty, digest));
    // With 0 the first read fails. With 1500 the first block is filled by reads of 300, 300, 300
    // and 124 and hashed; two more reads move the position to 1324 and 1624, and the next one
    // fails in the middle of the second block.
    for (const size_t failAt : {0u, 1500u}) {
        int live = 0;
        WexoUtils::Stream stream(new ScriptedStream(Pattern(3000), 300, failAt, live), false);
        EXPECT_FALSE(ComputeStreamMd5(stream, digest)) << failAt;
        EXPECT_FALSE(stream);
        EXPECT_EQ(0, live);
    }
    // A count past the buffer must not be hashed from beyond it.
    int live = 0;
    // Asked for 1024 bytes, it reports 1025, which has to count as a failed read.
    WexoUtils::Stream lying(new OverReportingStream(live), false);
    EXPECT_FALSE(ComputeStreamMd5(lying, digest));
    EXPECT_FALSE(lying);
    EXPECT_EQ(0, live);
}
