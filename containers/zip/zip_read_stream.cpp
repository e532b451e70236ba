#include "containers/zip/zip_read_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "containers/zip/zip_archive.h"
#include "containers/zip/zip_format.h"
#include "platform/byte_cursor.h"

namespace {

constexpr size_t kInputBufferSize = 65536;
// Read with the local header: all of a small entry's data, so one read serves both.
constexpr size_t kReadAhead = 4096;

// Setting up an inflater (its state and, at the first output, its window) costs more than
// inflating a small entry, so each thread keeps the last one a reader let go, reset, for the
// next reader. A reader let go after the thread's spare is gone frees its own.
thread_local bool spareGone = false;

struct SpareInflater {
    std::unique_ptr<z_stream> state;
    ~SpareInflater() {
        if (state) inflateEnd(state.get());
        spareGone = true;
    }
};

SpareInflater* ThreadSpare() {
    thread_local SpareInflater spare;
    return spareGone ? nullptr : &spare;
}

}  // namespace

HRESULT SeekEntryPosition(uint64_t& position, uint64_t end, LARGE_INTEGER move, DWORD origin,
                          ULARGE_INTEGER* reached) {
    uint64_t base;
    switch (origin) {
        case STREAM_SEEK_SET:
            position = static_cast<uint64_t>(move.QuadPart);
            if (reached) reached->QuadPart = position;
            return S_OK;
        case STREAM_SEEK_CUR:
            base = position;
            break;
        case STREAM_SEEK_END:
            base = end;
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    const int64_t offset = move.QuadPart;
    if (offset < 0) {
        const uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
        position = back > base ? 0 : base - back;
    } else {
        position = base + static_cast<uint64_t>(offset);
    }
    if (reached) reached->QuadPart = position;
    return S_OK;
}

ZipReadStream::ZipReadStream(ZipFile file, WexoUtils::Stream stream, const ZipEntry& entry,
                             uint64_t dataEnd, bool raw, bool seekable)
    : file_(std::move(file)),
      stream_(std::move(stream)),
      entry_(entry),
      dataEnd_(dataEnd),
      raw_(raw),
      seekable_(seekable) {}

ZipReadStream::~ZipReadStream() {
    if (inflating_) {
        SpareInflater* spare = ThreadSpare();
        if (spare && !spare->state && inflateReset(inflate_.get()) == Z_OK) {
            spare->state = std::move(inflate_);
        } else {
            inflateEnd(inflate_.get());
        }
    }
    stream_ = WexoUtils::Stream();
    // Last: releasing the file may destroy its state, which commits.
    file_.Release();
}

bool ZipReadStream::Start() {
    constexpr size_t kHeaderSize = ZipFormat::kLocalHeaderSize;
    uint8_t block[kHeaderSize + kReadAhead];
    // Never beyond the entries' area, which the archive has bounded by the stream.
    const uint64_t offset = entry_.localHeaderOffset;
    const uint64_t area = offset < dataEnd_ ? dataEnd_ - offset : 0;
    const size_t want = static_cast<size_t>(std::clamp<uint64_t>(area, kHeaderSize, sizeof block));
    uint64_t got = 0;
    if (!stream_ || !ZipArchive::ReadAt(stream_, offset, block, want, got) || got < kHeaderSize) {
        return false;
    }
    WexoUtils::ByteReader r(block, kHeaderSize);
    if (r.ReadU32() != ZipFormat::kLocalHeaderSignature) return false;
    r.Seek(ZipFormat::kLocalNameLength);
    const uint16_t nameLength = r.ReadU16();
    const uint16_t extraLength = r.ReadU16();
    dataStart_ = offset + kHeaderSize + nameLength + extraLength;
    // Sizes come from the file: data reaching past the entries' area would read other records.
    damaged_ = dataStart_ > dataEnd_ || entry_.compressedSize > dataEnd_ - dataStart_ ||
               (entry_.method == ZipFormat::kMethodStored && !raw_ &&
                entry_.compressedSize != entry_.uncompressedSize);
    // The data's first bytes as far as the block holds them.
    const size_t skip = kHeaderSize + nameLength + extraLength;
    const uint8_t* ahead = block + std::min<size_t>(skip, got);
    const size_t aheadSize =
        damaged_ || skip >= got
            ? 0
            : static_cast<size_t>(std::min<uint64_t>(got - skip, entry_.compressedSize));
    if (Inflates()) {
        SpareInflater* spare = ThreadSpare();
        if (spare && spare->state) {
            inflate_ = std::move(spare->state);
        } else {
            inflate_ = std::make_unique<z_stream>();
            if (inflateInit2(inflate_.get(), -MAX_WBITS) != Z_OK) return false;
        }
        inflating_ = true;
        // No larger than the data: zeroing a full buffer would cost more than reading a small
        // entry.
        input_.resize(
            static_cast<size_t>(std::clamp<uint64_t>(entry_.compressedSize, 1, kInputBufferSize)));
        std::copy_n(ahead, aheadSize, input_.data());
        bufferFill_ = compressedPosition_ = aheadSize;
    } else {
        head_.assign(ahead, ahead + aheadSize);
    }
    return true;
}

uint64_t ZipReadStream::DataSize() const {
    return raw_ ? entry_.compressedSize : entry_.uncompressedSize;
}

bool ZipReadStream::Inflates() const {
    return entry_.method == ZipFormat::kMethodDeflated && !raw_;
}

HRESULT ZipReadStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (pcbRead) *pcbRead = 0;
    if (damaged_) return STG_E_READFAULT;
    const HRESULT hr = Inflates() ? ReadDeflated(pv, cb, pcbRead) : ReadStored(pv, cb, pcbRead);
    if (FAILED(hr)) return hr;
    return badCrc_ && position_ >= DataSize() ? STG_E_READFAULT : hr;
}

HRESULT ZipReadStream::ReadStored(void* pv, ULONG cb, ULONG* pcbRead) {
    const uint64_t size = DataSize();
    const bool check = !raw_ && !badCrc_;
    // A read from the start takes the CRC again; one elsewhere cannot continue it.
    if (check && position_ == 0) checkedPosition_ = crc_ = 0;
    ULONG read = 0;
    HRESULT hr = S_OK;
    if (position_ < size) {
        auto* out = static_cast<uint8_t*>(pv);
        const ULONG count = static_cast<ULONG>(std::min<uint64_t>(cb, size - position_));
        // What came with the local header first, the rest from the archive.
        if (position_ < head_.size()) {
            read = static_cast<ULONG>(std::min<uint64_t>(count, head_.size() - position_));
            std::memcpy(out, head_.data() + position_, read);
        }
        if (read < count) {
            uint64_t more = 0;
            if (!ZipArchive::ReadAt(stream_, dataStart_ + position_ + read, out + read,
                                    count - read, more))
                hr = STG_E_READFAULT;
            read += static_cast<ULONG>(std::min<uint64_t>(more, count - read));
        }
        if (check && position_ == checkedPosition_) {
            crc_ = static_cast<uint32_t>(crc32_z(crc_, static_cast<const uint8_t*>(pv), read));
            checkedPosition_ += read;
        }
        position_ += read;
        compressedPosition_ += read;
    }
    if (check && checkedPosition_ == size && crc_ != entry_.crc32) badCrc_ = true;
    if (pcbRead) *pcbRead = read;
    return hr;
}

bool ZipReadStream::Caching() const {
    return seekable_ && inflatedPosition_ == cache_.size() && cache_.size() < kSeekCacheLimit;
}

HRESULT ZipReadStream::GrowCache(uint64_t count, uint64_t& produced) {
    produced = 0;
    const size_t at = cache_.size();
    count = std::min({count, kSeekCacheLimit - at, entry_.uncompressedSize - inflatedPosition_});
    if (count == 0) return S_OK;
    try {
        // Grown by what inflation delivers, never beyond the budget.
        if (cache_.capacity() < at + count) {
            cache_.reserve(static_cast<size_t>(std::min<uint64_t>(
                kSeekCacheLimit, std::max<uint64_t>(at + count, 2 * cache_.capacity()))));
        }
        cache_.resize(at + count);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    const HRESULT hr = ReadInflated(cache_.data() + at, count, produced);
    cache_.resize(at + produced);
    return hr;
}

HRESULT ZipReadStream::ReadDeflated(void* pv, ULONG cb, ULONG* pcbRead) {
    if (input_.empty()) return STG_E_INSUFFICIENTMEMORY;
    const uint64_t size = entry_.uncompressedSize;
    if (position_ > size) position_ = size;
    auto* out = static_cast<uint8_t*>(pv);
    const uint64_t wanted = std::min<uint64_t>(cb, size - position_);
    uint64_t done = 0;
    HRESULT hr = S_OK;
    auto fromCache = [&]() {
        if (position_ >= cache_.size()) return;
        const uint64_t count = std::min<uint64_t>(wanted - done, cache_.size() - position_);
        std::memcpy(out + done, cache_.data() + position_, static_cast<size_t>(count));
        position_ += count;
        done += count;
    };
    fromCache();
    while (done < wanted && SUCCEEDED(hr)) {
        hr = MoveInflater();
        if (FAILED(hr)) break;
        uint64_t produced = 0;
        if (Caching()) {
            hr = GrowCache(std::max<uint64_t>(wanted - done, kInputBufferSize), produced);
            fromCache();
        } else {
            hr = ReadInflated(out + done, wanted - done, produced);
            position_ += produced;
            done += produced;
        }
        if (produced == 0) break;
    }
    // The end may be reached with nothing left to read: its check is due all the same.
    if (SUCCEEDED(hr) && position_ == size && inflatedPosition_ == size && crc_ != entry_.crc32)
        hr = STG_E_READFAULT;
    if (hr == STG_E_READFAULT && inflatedPosition_ == size) badCrc_ = true;
    if (pcbRead) *pcbRead = static_cast<ULONG>(done);
    return hr;
}

HRESULT ZipReadStream::MoveInflater() {
    if (inflatedPosition_ > position_) Restart();
    while (inflatedPosition_ < position_) {
        const uint64_t step = position_ - inflatedPosition_;
        uint64_t produced = 0;
        HRESULT hr;
        if (Caching()) {
            hr = GrowCache(step, produced);
        } else {
            if (scratch_.empty()) scratch_.resize(kInputBufferSize);
            hr = ReadInflated(scratch_.data(), std::min<uint64_t>(step, scratch_.size()), produced);
        }
        if (FAILED(hr)) return hr;
        if (produced == 0) return STG_E_READFAULT;
    }
    return S_OK;
}

void ZipReadStream::Restart() {
    inflatedPosition_ = 0;
    compressedPosition_ = 0;
    bufferRead_ = bufferFill_ = 0;
    ended_ = false;
    crc_ = 0;
    inflateReset(inflate_.get());
}

HRESULT ZipReadStream::ReadInflated(uint8_t* out, uint64_t count, uint64_t& produced) {
    produced = 0;
    while (produced < count && !ended_) {
        if (bufferRead_ == bufferFill_) {
            bufferRead_ = bufferFill_ = 0;
            const uint64_t fill =
                std::min<uint64_t>(input_.size(), entry_.compressedSize - compressedPosition_);
            // With the compressed data used up, inflation may still hold output (the rest of a
            // match); when it has none, inflate answers Z_BUF_ERROR: the data is cut short.
            if (fill > 0) {
                uint64_t got = 0;
                if (!ZipArchive::ReadAt(stream_, dataStart_ + compressedPosition_, input_.data(),
                                        fill, got) ||
                    got != fill) {
                    return STG_E_READFAULT;
                }
                compressedPosition_ += fill;
                bufferFill_ = fill;
            }
        }
        inflate_->next_in = input_.data() + bufferRead_;
        inflate_->avail_in = uInt(bufferFill_ - bufferRead_);
        inflate_->next_out = out + produced;
        inflate_->avail_out = uInt(std::min<uint64_t>(count - produced, UINT32_MAX));
        const int result = inflate(inflate_.get(), Z_SYNC_FLUSH);
        const uint64_t made = static_cast<uint64_t>(inflate_->next_out - (out + produced));
        bufferRead_ = static_cast<uint64_t>(inflate_->next_in - input_.data());
        if (result < 0 || inflate_->msg != nullptr) return STG_E_READFAULT;
        crc_ = static_cast<uint32_t>(crc32_z(crc_, out + produced, made));
        produced += made;
        inflatedPosition_ += made;
        if (result == Z_STREAM_END) ended_ = true;
    }
    const uint64_t size = entry_.uncompressedSize;
    // Data that ends early or does not match its CRC is damaged, not a short entry.
    if (ended_ && inflatedPosition_ < size) return STG_E_READFAULT;
    if (inflatedPosition_ == size && crc_ != entry_.crc32) return STG_E_READFAULT;
    return S_OK;
}

HRESULT ZipReadStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                            ULARGE_INTEGER* plibNewPosition) {
    return SeekEntryPosition(position_, DataSize(), dlibMove, dwOrigin, plibNewPosition);
}

HRESULT ZipReadStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    const HRESULT hr = StreamBase::Stat(pstatstg, grfStatFlag);
    if (FAILED(hr)) return hr;
    pstatstg->cbSize.QuadPart = DataSize();
    pstatstg->grfMode = STGM_SIMPLE | STGM_READ;
    return S_OK;
}
