/*
 * Wraps an IStream pointer in an owning handle and builds whole-buffer reads, writes, seeks and
 * copies on its raw calls. A handle holds one reference or null, and gives the reference up when
 * destroyed or reassigned. The transfer loops cap the count a call reports at what was asked, so a
 * misreporting stream cannot push an index past its buffer. Copies pass through a stack block, and
 * CopyTo repeats CopyBytesTo until a block comes up short. Running out of data is a success in
 * Read, so callers check the count or use ReadExact.
 */
#include "foundation/streams/stream.h"

#include <algorithm>
#include <utility>

#include "foundation/streams/stream_base.h"

namespace WexoUtils {

namespace {

// Single IStream calls carry a 32-bit count.
constexpr uint64_t kMaxCall = 0xFFFFFFFFu;

// Reads into a block until it is full, a read delivers nothing, or a read fails.
bool FillBlock(IStream* stream, uint8_t* block, ULONG want, ULONG& got) {
    got = 0;
    while (got < want) {
        ULONG n = 0;
        if (FAILED(stream->Read(block + got, want - got, &n))) return false;
        // The end of the data is a success with got below want; callers take that as the sign to
        // stop.
        if (n == 0) break;
        got += std::min(n, want - got);
    }
    return true;
}

}  // namespace

// Without addRef the handle takes over a reference the caller already owns.
Stream::Stream(IStream* stream, bool addRef) : stream_(stream) {
    if (stream_ && addRef) stream_->AddRef();
}

Stream::Stream(const Stream& other) : stream_(other.stream_) {
    if (stream_) stream_->AddRef();
}

Stream::Stream(Stream&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}

Stream::~Stream() {
    if (stream_) stream_->Release();
}

Stream& Stream::operator=(const Stream& other) {
    // Adding before releasing matters for self-assignment: releasing a sole reference first would
    // destroy the stream being assigned.
    if (other.stream_) other.stream_->AddRef();
    IStream* old = std::exchange(stream_, other.stream_);
    if (old) old->Release();
    return *this;
}

Stream& Stream::operator=(Stream&& other) noexcept {
    if (this == &other) return *this;
    // Each handle owns its own reference, even to the same stream: take one, drop the other.
    IStream* old = std::exchange(stream_, std::exchange(other.stream_, nullptr));
    if (old) old->Release();
    return *this;
}

// Takes over the caller's reference without adding one. Attaching the stream already held
// therefore needs a second reference, because the old one is released.
void Stream::Attach(IStream* stream) {
    IStream* old = std::exchange(stream_, stream);
    if (old) old->Release();
}

// On failure, read still tells how many bytes arrived before it. A zero size succeeds even on an
// empty handle.
bool Stream::Read(void* data, uint64_t size, uint64_t& read) {
    read = 0;
    if (size == 0) return true;
    if (!stream_) return false;
    auto* bytes = static_cast<uint8_t*>(data);
    while (read < size) {
        // A request of 5 GiB goes out as 4,294,967,295 bytes and then the remaining 1,073,741,825.
        const ULONG want = static_cast<ULONG>(std::min(size - read, kMaxCall));
        ULONG got = 0;
        if (FAILED(stream_->Read(bytes + read, want, &got))) return false;
        if (got == 0) break;
        read += std::min(got, want);
    }
    return true;
}

bool Stream::ReadExact(void* data, uint64_t size) {
    uint64_t read = 0;
    return Read(data, size, read) && read == size;
}

bool Stream::WriteCounted(const void* data, uint64_t size, uint64_t& written) {
    written = 0;
    if (size == 0) return true;
    if (!stream_) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (written < size) {
        const ULONG want = static_cast<ULONG>(std::min(size - written, kMaxCall));
        ULONG put = 0;
        const HRESULT hr = stream_->Write(bytes + written, want, &put);
        // A write that fails part-way may still have stored some bytes: they count.
        written += std::min(put, want);
        if (FAILED(hr)) return false;
        // A short write that reports success ends the loop, so a stream that takes nothing cannot
        // spin it forever. The shortfall shows in written.
        if (put < want) break;
    }
    return true;
}

bool Stream::Write(const void* data, uint64_t size) {
    uint64_t written = 0;
    return WriteCounted(data, size, written) && written == size;
}

// Zero means failure as well as the beginning, so a caller that must tell them apart at position 0
// needs SeekToBegin.
uint64_t Stream::Seek(int64_t offset, uint32_t origin) {
    if (!stream_) return 0;
    ULARGE_INTEGER position = MakeULargeInteger(0);
    if (FAILED(stream_->Seek(MakeLargeInteger(offset), origin, &position))) return 0;
    return position.QuadPart;
}

uint64_t Stream::GetPosition() { return Seek(0, STREAM_SEEK_CUR); }

bool Stream::SeekToBegin() {
    return stream_ && SUCCEEDED(stream_->Seek(MakeLargeInteger(0), STREAM_SEEK_SET, nullptr));
}

bool Stream::StatNoName(STATSTG& stat) {
    if (!stream_ || FAILED(stream_->Stat(&stat, STATFLAG_NONAME))) return false;
    // A foreign stream may hand out a name anyway.
    if (stat.pwcsName) CoTaskMemFree(stat.pwcsName);
    // Cleared so that the caller's record keeps no pointer to freed memory.
    stat.pwcsName = nullptr;
    return true;
}

uint64_t Stream::GetSize() {
    STATSTG stat;
    return StatNoName(stat) ? stat.cbSize.QuadPart : 0;
}

uint64_t Stream::GetRemainingSize() {
    STATSTG stat;
    if (!StatNoName(stat)) return 0;
    const uint64_t position = GetPosition();
    // The comparison prevents unsigned wrap-around: position 15 in a 10-byte stream gives 0, not a
    // huge number.
    return position >= stat.cbSize.QuadPart ? 0 : stat.cbSize.QuadPart - position;
}

bool Stream::SetSize(uint64_t size) {
    return stream_ && SUCCEEDED(stream_->SetSize(MakeULargeInteger(size)));
}

// Only a stream that offers IStreamInfo can say no; an empty handle or a plain IStream counts as
// seekable.
bool Stream::CanSeek() {
    if (!stream_) return true;
    IStreamInfo* info = nullptr;
    if (FAILED(stream_->QueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(&info))) || !info)
        return true;
    const bool canSeek = info->CanSeek();
    info->Release();
    return canSeek;
}

bool Stream::CanRead() {
    STATSTG stat;
    if (!StatNoName(stat)) return true;
    // The mask skips the bit of STGM_READWRITE (2), so that mode and STGM_READ (0) pass, while
    // STGM_WRITE (1) does not.
    return (stat.grfMode & 0x0D) == 0;
}

bool Stream::CanWrite() {
    STATSTG stat;
    if (!StatNoName(stat)) return true;
    const DWORD access = stat.grfMode & 0x0F;
    return access == STGM_WRITE || access == STGM_READWRITE;
}

WexoPlatform::WexoStringT<wchar_t> Stream::GetLastErrorMessage() {
    if (!stream_) return {};
    IStreamInfo* info = nullptr;
    if (FAILED(stream_->QueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(&info))) || !info)
        return {};
    WexoPlatform::WexoStringT<wchar_t> message = info->GetLastErrorMessage();
    info->Release();
    return message;
}

Stream Stream::Clone() {
    if (!stream_) return {};
    IStream* clone = nullptr;
    if (SUCCEEDED(stream_->Clone(&clone)) && clone) return Stream(clone, false);
    // When cloning fails, the result shares the original stream and its position: moving one
    // handle then moves the other.
    return Stream(stream_, true);
}

bool Stream::CopyBytesTo(IStream* dest, uint64_t count, uint64_t* copied) {
    // Holds the destination for the whole copy, so it survives even if its other owners let go
    // meanwhile.
    if (dest) dest->AddRef();
    uint8_t block[kStreamCopyBlockSize];
    uint64_t remaining = count;
    uint64_t total = 0;
    bool ok = true;
    while (remaining > 0 && ok) {
        const ULONG chunk = static_cast<ULONG>(std::min<uint64_t>(remaining, kStreamCopyBlockSize));
        ULONG got = 0;
        // If a read fails part-way through a block, the bytes already in the block are neither
        // written nor counted, although the source has moved past them.
        ok = stream_ && FillBlock(stream_, block, chunk, got);
        if (ok) {
            ok = dest != nullptr;
            for (ULONG put = 0; ok && put < got;) {
                ULONG n = 0;
                const HRESULT hr = dest->Write(block + put, got - put, &n);
                // Bytes stored by a write that then failed are part of the total, so a retry
                // goes on after them instead of sending them twice.
                n = std::min(n, got - put);
                put += n;
                total += n;
                // A destination that takes less than it is given cannot hold the copy.
                if (FAILED(hr) || put < got) ok = false;
            }
        }
        // A short block means that the source has ended.
        if (ok && got < chunk) break;
        remaining -= got;
    }
    if (dest) dest->Release();
    // The result depends on copied. With it, a source that ends early is a success and the count
    // tells the rest; without it, anything short of count is a failure.
    if (copied) {
        *copied = total;
        return ok;
    }
    return ok && total == count;
}

bool Stream::CopyTo(IStream* dest, uint64_t* copied) {
    uint64_t total = 0;
    bool ok = false;
    for (;;) {
        uint64_t n = 0;
        // Passing &n lets a short last block count as success. A source that ends exactly on a
        // block boundary takes one more round, which copies nothing.
        ok = CopyBytesTo(dest, kStreamCopyBlockSize, &n);
        total += n;
        if (!ok || n != kStreamCopyBlockSize) break;
    }
    if (copied) *copied = total;
    return ok;
}

bool Stream::CopyToStream(Stream dest) { return CopyTo(dest, nullptr); }

// On failure the vector returns to its old length, but the stream keeps whatever position the
// reads reached.
bool Stream::ReadAppend(std::vector<uint8_t>& bytes, uint64_t count) {
    const size_t oldSize = bytes.size();
    if (count <= kStreamCopyBlockSize) {
        bytes.resize(oldSize + count);
        uint64_t read = 0;
        if (!Read(bytes.data() + oldSize, count, read)) {
            bytes.resize(oldSize);
            return false;
        }
        bytes.resize(oldSize + read);
        return true;
    }
    // Larger requests go through a block, so the vector grows by what arrives and a huge count
    // used as an upper limit does not allocate that much up front.
    uint8_t block[kStreamCopyBlockSize];
    for (uint64_t total = 0; total < count;) {
        const ULONG want =
            static_cast<ULONG>(std::min<uint64_t>(count - total, kStreamCopyBlockSize));
        ULONG got = 0;
        if (!stream_ || !FillBlock(stream_, block, want, got)) {
            bytes.resize(oldSize);
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
        total += got;
        if (got < want) break;
    }
    return true;
}

}  // namespace WexoUtils
