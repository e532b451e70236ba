#include "containers/zip/zip_read_stream.h"

#include <algorithm>

#include "containers/zip/zip_archive.h"
#include "containers/zip/zip_format.h"
#include "platform/byte_cursor.h"

namespace {

constexpr size_t kInputBufferSize = 65536;
constexpr size_t kSkipStep = 1024;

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
                             bool raw)
    : file_(std::move(file)), stream_(std::move(stream)), entry_(entry), raw_(raw) {}

ZipReadStream::~ZipReadStream() {
    if (inflating_) inflateEnd(&inflate_);
    stream_ = WexoUtils::Stream();
    // Last: releasing the file may destroy its state, which commits.
    file_.Release();
}

bool ZipReadStream::Start() {
    uint8_t header[ZipFormat::kLocalHeaderSize];
    if (!stream_ || !ZipArchive::SeekTo(stream_, entry_.localHeaderOffset) ||
        !stream_.ReadExact(header, sizeof header)) {
        return false;
    }
    WexoUtils::ByteReader r(header, sizeof header);
    if (r.ReadU32() != ZipFormat::kLocalHeaderSignature) return false;
    r.Seek(ZipFormat::kLocalNameLength);
    const uint16_t nameLength = r.ReadU16();
    const uint16_t extraLength = r.ReadU16();
    dataStart_ = entry_.localHeaderOffset + sizeof header + nameLength + extraLength;
    if (entry_.method == ZipFormat::kMethodDeflated && !raw_) {
        if (inflateInit2(&inflate_, -MAX_WBITS) != Z_OK) return false;
        inflating_ = true;
        input_.resize(kInputBufferSize);
    }
    return true;
}

uint64_t ZipReadStream::DataSize() const {
    return raw_ ? entry_.compressedSize : entry_.uncompressedSize;
}

HRESULT ZipReadStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (pcbRead) *pcbRead = 0;
    if (entry_.method == ZipFormat::kMethodDeflated && !raw_) return ReadDeflated(pv, cb, pcbRead);
    return ReadStored(pv, cb, pcbRead);
}

HRESULT ZipReadStream::ReadStored(void* pv, ULONG cb, ULONG* pcbRead) {
    const uint64_t size = DataSize();
    if (position_ >= size) return S_OK;
    if (!ZipArchive::SeekTo(stream_, dataStart_ + position_)) return STG_E_READFAULT;
    const ULONG count = static_cast<ULONG>(std::min<uint64_t>(cb, size - position_));
    ULONG read = 0;
    const HRESULT hr = static_cast<IStream*>(stream_)->Read(pv, count, &read);
    position_ += read;
    compressedPosition_ += read;
    if (pcbRead) *pcbRead = read;
    return hr;
}

HRESULT ZipReadStream::ReadDeflated(void* pv, ULONG cb, ULONG* pcbRead) {
    if (input_.empty()) return STG_E_INSUFFICIENTMEMORY;
    const uint64_t size = entry_.uncompressedSize;
    if (position_ > size) position_ = size;
    if (inflatedPosition_ > position_) Restart();
    if (position_ > inflatedPosition_) {
        const HRESULT hr = SkipInflated();
        if (FAILED(hr)) return hr;
    }
    uint64_t produced = 0;
    const HRESULT hr =
        ReadInflated(static_cast<uint8_t*>(pv), std::min<uint64_t>(cb, size - position_), produced);
    position_ += produced;
    if (pcbRead) *pcbRead = static_cast<ULONG>(produced);
    return hr;
}

void ZipReadStream::Restart() {
    inflatedPosition_ = 0;
    compressedPosition_ = 0;
    bufferRead_ = bufferFill_ = 0;
    ended_ = false;
    crc_ = 0;
    inflateReset(&inflate_);
}

HRESULT ZipReadStream::SkipInflated() {
    uint8_t scratch[kSkipStep];
    while (inflatedPosition_ < position_) {
        const uint64_t step = std::min<uint64_t>(kSkipStep, position_ - inflatedPosition_);
        uint64_t produced = 0;
        const HRESULT hr = ReadInflated(scratch, step, produced);
        if (FAILED(hr) || produced < step) return STG_E_READFAULT;
    }
    return S_OK;
}

HRESULT ZipReadStream::ReadInflated(uint8_t* out, uint64_t count, uint64_t& produced) {
    produced = 0;
    while (produced < count && !ended_) {
        if (bufferRead_ == bufferFill_) {
            bufferRead_ = bufferFill_ = 0;
            const uint64_t fill =
                std::min<uint64_t>(input_.size(), entry_.compressedSize - compressedPosition_);
            // Needing input after the compressed data is used up means the data is cut short.
            if (fill == 0 || !ZipArchive::SeekTo(stream_, dataStart_ + compressedPosition_) ||
                !stream_.ReadExact(input_.data(), fill)) {
                return STG_E_READFAULT;
            }
            compressedPosition_ += fill;
            bufferFill_ = fill;
        }
        inflate_.next_in = input_.data() + bufferRead_;
        inflate_.avail_in = uInt(bufferFill_ - bufferRead_);
        inflate_.next_out = out + produced;
        inflate_.avail_out = uInt(std::min<uint64_t>(count - produced, UINT32_MAX));
        const int result = inflate(&inflate_, Z_SYNC_FLUSH);
        const uint64_t made = static_cast<uint64_t>(inflate_.next_out - (out + produced));
        bufferRead_ = static_cast<uint64_t>(inflate_.next_in - input_.data());
        if (result < 0 || inflate_.msg != nullptr) return STG_E_READFAULT;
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
