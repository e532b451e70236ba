/*
 * Writes the data of one zip entry to the archive's shared stream while working out the CRC-32 and
 * sizes the archive will record. Bytes pass through deflate into an output buffer that is flushed
 * whenever it fills, or go straight to the stream when stored. Every stream offset is computed
 * from the data start, so that has to be set before the first write. The destructor completes the
 * entry, settling CRC, sizes, version and flags before handing it to the archive. Failures are
 * remembered in one flag that travels with the entry.
 */
#include "containers/zip/zip_write_stream.h"

#include <zlib.h>

#include <algorithm>

#include "containers/zip/zip_archive.h"
#include "containers/zip/zip_format.h"
#include "containers/zip/zip_read_stream.h"

namespace {

constexpr size_t kOutputBufferSize = 65536;

// Flag bits 1 and 2 of a deflated entry choose the level: normal, maximum, fast, super fast.
int DeflateLevel(uint16_t flags) {
    // The masked bits shifted down by one give the index: with only bit 2 set, 4 >> 1 = 2 picks
    // level 2.
    static constexpr int kLevels[] = {6, 9, 2, 1};
    return kLevels[(flags & ZipFormat::kFlagLevelMask) >> 1];
}

// The CRC-32 of `length` zero bytes, by doubling: a few dozen combines for any length.
uint32_t ZerosCrc(uint64_t length) {
    const uint8_t zero = 0;
    uint32_t result = 0;
    uint32_t power = static_cast<uint32_t>(crc32_z(0, &zero, 1));
    uint64_t powerLength = 1;
    // For 5 zeros (binary 101) the first pass takes the CRC of 1 zero, the second only doubles,
    // and the third appends the CRC of 4.
    while (length > 0) {
        if (length & 1)
            result = static_cast<uint32_t>(crc32_combine(result, power, z_off_t(powerLength)));
        power = static_cast<uint32_t>(crc32_combine(power, power, z_off_t(powerLength)));
        powerLength *= 2;
        length >>= 1;
    }
    return result;
}

}  // namespace

ZipWriteStream::ZipWriteStream(ZipFile file, ZipArchive* archive, WexoUtils::Stream stream,
                               const ZipEntry& entry, size_t position, bool raw, bool seekable,
                               uint64_t oldEnd)
    : file_(std::move(file)),
      archive_(archive),
      stream_(std::move(stream)),
      entry_(entry),
      listPosition_(position),
      raw_(raw),
      seekable_(seekable),
      oldEnd_(oldEnd) {}

ZipWriteStream::~ZipWriteStream() {
    // Must come first: it still needs the deflater, the output buffer and the stream given up
    // below.
    Finish();
    // The state goes back to the archive for the next entry; unattached, it is ended.
    if (deflate_ && archive_)
        archive_->KeepDeflater(std::move(deflate_), DeflateLevel(entry_.flags), std::move(output_));
    output_ = {};
    blocks_ = {};
    stream_ = WexoUtils::Stream();
    // Last: releasing the file may destroy its state, which commits.
    file_.Release();
}

bool ZipWriteStream::StartDeflate(ZipArchive& archive) {
    deflate_ = archive.TakeDeflater(DeflateLevel(entry_.flags), output_);
    if (!deflate_) return false;
    // The buffer's size and avail_out have to start equal, because FlushOutput takes their
    // difference as the bytes pending.
    output_.resize(kOutputBufferSize);
    deflate_->next_out = output_.data();
    deflate_->avail_out = uInt(output_.size());
    return true;
}

HRESULT ZipWriteStream::Fail(HRESULT result) {
    failed_ = true;
    return result;
}

HRESULT ZipWriteStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (pcbWritten) *pcbWritten = 0;
    const auto* data = static_cast<const uint8_t*>(pv);
    if (deflate_) return WriteDeflated(data, cb, pcbWritten);
    return WriteStored(data, cb, pcbWritten);
}

bool ZipWriteStream::FlushOutput() {
    const uint64_t pending = output_.size() - deflate_->avail_out;
    uint64_t written = 0;
    // Readers of the same archive may have moved the shared position.
    const bool ok = pending == 0 ||
                    (ZipArchive::SeekTo(stream_, dataStart_ + outputPosition_) &&
                     stream_.WriteCounted(output_.data(), pending, written) && written == pending);
    // The buffer is emptied even after a failed or short write, so the unwritten rest is lost;
    // callers must then mark the entry failed.
    outputPosition_ += written;
    deflate_->next_out = output_.data();
    deflate_->avail_out = uInt(output_.size());
    return ok;
}

HRESULT ZipWriteStream::WriteDeflated(const uint8_t* data, ULONG cb, ULONG* pcbWritten) {
    size_ += cb;
    entry_.crc32 = static_cast<uint32_t>(crc32_z(entry_.crc32, data, cb));
    deflate_->next_in = const_cast<uint8_t*>(data);
    deflate_->avail_in = cb;
    // An empty write skips the loop, as deflate without new input can answer Z_BUF_ERROR, which
    // would count as a failure here.
    while (deflate_->avail_in > 0) {
        if (deflate_->avail_out == 0 && !FlushOutput()) return Fail(STG_E_WRITEFAULT);
        if (deflate(deflate_.get(), Z_NO_FLUSH) != Z_OK) return Fail(E_FAIL);
    }
    if (deflate_->avail_out == 0 && !FlushOutput()) return Fail(STG_E_WRITEFAULT);
    position_ += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
}

HRESULT ZipWriteStream::WriteStored(const uint8_t* data, ULONG cb, ULONG* pcbWritten) {
    if (!ZipArchive::SeekTo(stream_, dataStart_ + position_)) return Fail(STG_E_WRITEFAULT);
    ULONG written = 0;
    const HRESULT hr = static_cast<IStream*>(stream_)->Write(data, cb, &written);
    // Bytes that did not reach the stream leave the entry incomplete.
    if (FAILED(hr) || written < cb) failed_ = true;
    // Raw entries keep the CRC they came with. Otherwise a running CRC works only for bytes
    // arriving in order, so seekable entries track it per block.
    if (!raw_) {
        if (seekable_) {
            UpdateBlocks(position_, data, written);
        } else {
            entry_.crc32 = static_cast<uint32_t>(crc32_z(entry_.crc32, data, written));
        }
    }
    position_ += written;
    outputPosition_ = position_;
    // Rewriting earlier bytes does not shrink the entry: ending at 100 in an entry of 500 leaves
    // 500.
    size_ = std::max(size_, position_);
    if (pcbWritten) *pcbWritten = written;
    return hr;
}

void ZipWriteStream::UpdateBlocks(uint64_t offset, const uint8_t* data, uint64_t size) {
    if (size == 0) return;
    // Offset 4000 with 200 bytes reaches block 4199 / 4096 = 1; the loop puts 96 bytes in block 0
    // and 104 in block 1.
    const uint64_t last = (offset + size - 1) / kBlockSize;
    if (blocks_.size() <= last) blocks_.resize(static_cast<size_t>(last + 1));
    while (size > 0) {
        const uint64_t index = offset / kBlockSize;
        const uint32_t within = static_cast<uint32_t>(offset % kBlockSize);
        const uint32_t length =
            static_cast<uint32_t>(std::min<uint64_t>(size, kBlockSize - within));
        CrcBlock& block = blocks_[static_cast<size_t>(index)];
        // Only a write that continues the block's run extends its CRC. Rewrites and gaps break the
        // run for good, since kBrokenRun can never equal an offset within a block.
        if (block.run == within) {
            block.crc = static_cast<uint32_t>(crc32_z(block.crc, data, length));
            block.run += length;
        } else {
            block.run = kBrokenRun;
        }
        // The copy lets RecomputeCrc hash a block with a broken run without reading the stream
        // back; it covers the first 10 * 4096 = 40,960 bytes.
        if (index < kCopiedBlocks) {
            block.copy.resize(kBlockSize);
            std::copy_n(data, length, block.copy.begin() + within);
        }
        offset += length;
        data += length;
        size -= length;
    }
}

bool ZipWriteStream::RecomputeCrc() {
    uint32_t crc = 0;
    // Gaps never written beyond the stream's old end read as zeros; runs of them are combined
    // in one step, so a sparse entry of gigabytes costs no pass over its bytes.
    uint64_t zeros = 0;
    std::vector<uint8_t> buffer(kBlockSize);
    for (uint64_t index = 0; index * kBlockSize < size_; ++index) {
        const uint64_t start = index * kBlockSize;
        const uint64_t length = std::min<uint64_t>(kBlockSize, size_ - start);
        const CrcBlock* block =
            index < blocks_.size() ? &blocks_[static_cast<size_t>(index)] : nullptr;
        // A run of 0 means the block was never written. Before the old end it may cover bytes
        // already in the stream, so there it has to be read instead.
        if ((!block || (block->run == 0 && block->copy.empty())) && dataStart_ + start >= oldEnd_) {
            zeros += length;
            continue;
        }
        // Combining depends on order, so pending zeros go in before the block that follows them.
        if (zeros > 0) {
            crc = static_cast<uint32_t>(crc32_combine(crc, ZerosCrc(zeros), z_off_t(zeros)));
            zeros = 0;
        }
        uint32_t blockCrc;
        // The last block may be short: at size 5000 its length is 904, and a run of 904 covers it
        // fully.
        if (block && block->run == length) {
            blockCrc = block->crc;
        } else if (block && !block->copy.empty()) {
            blockCrc =
                static_cast<uint32_t>(crc32_z(0, block->copy.data(), static_cast<size_t>(length)));
        } else {
            if (!ZipArchive::SeekTo(stream_, dataStart_ + start) ||
                !stream_.ReadExact(buffer.data(), length)) {
                entry_.crc32 = 0;
                return false;
            }
            blockCrc =
                static_cast<uint32_t>(crc32_z(0, buffer.data(), static_cast<size_t>(length)));
        }
        crc = static_cast<uint32_t>(crc32_combine(crc, blockCrc, z_off_t(length)));
    }
    if (zeros > 0) crc = static_cast<uint32_t>(crc32_combine(crc, ZerosCrc(zeros), z_off_t(zeros)));
    entry_.crc32 = crc;
    return true;
}

void ZipWriteStream::Finish() {
    bool positioned = false;
    if (!raw_) {
        if (deflate_) {
            // After a failed write, zlib may still point into the caller's buffer, which must not
            // be read once Write has returned.
            deflate_->next_in = nullptr;
            deflate_->avail_in = 0;
            for (;;) {
                const int result = deflate(deflate_.get(), Z_FINISH);
                if (result == Z_STREAM_END) {
                    // A flush of bytes leaves the stream at the data's end.
                    positioned = output_.size() > deflate_->avail_out;
                    if (!FlushOutput()) {
                        failed_ = true;
                        positioned = false;
                    }
                    break;
                }
                // Z_OK or Z_BUF_ERROR means the output ran out of room, so the buffer is flushed
                // and deflate called again until it reports the end.
                if ((result != Z_OK && result != Z_BUF_ERROR) || !FlushOutput()) {
                    failed_ = true;
                    break;
                }
            }
        } else if (seekable_ && size_ > 0 && !RecomputeCrc()) {
            failed_ = true;
        }
        entry_.uncompressedSize = size_;
        entry_.compressedSize = deflate_ ? outputPosition_ : size_;
    }
    using ZipFormat::kMax32;
    // A size that just reaches kMax32 counts as large, while the data's end must exceed it to
    // require the zip64 version.
    const bool large = entry_.compressedSize >= kMax32 || entry_.uncompressedSize >= kMax32;
    if (entry_.versionNeeded < ZipFormat::kVersionZip64) {
        entry_.versionNeeded = large || dataStart_ + entry_.compressedSize > kMax32
                                   ? ZipFormat::kVersionZip64
                                   : ZipFormat::kVersionDefault;
    }
    if (!raw_ && large) entry_.flags |= ZipFormat::kFlagDataDescriptor;
    entry_.failed = failed_;
    const uint64_t dataEnd = dataStart_ + entry_.compressedSize;
    // The stream should stand at the data's end for FinishEntry; if it can't be moved there, the
    // entry is still handed over, but as failed.
    if (!positioned && !ZipArchive::SeekTo(stream_, dataEnd)) entry_.failed = true;
    ZipArchive::FinishEntry(archive_, listPosition_, entry_, stream_, dataEnd);
}

HRESULT ZipWriteStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                             ULARGE_INTEGER* plibNewPosition) {
    // The end is the count of uncompressed bytes, so a seek from the end ignores the compressed
    // length.
    return SeekEntryPosition(position_, size_, dlibMove, dwOrigin, plibNewPosition);
}

// Accepts any size without acting on it; only writes change size_.
HRESULT ZipWriteStream::SetSize(ULARGE_INTEGER) { return S_OK; }

HRESULT ZipWriteStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    const HRESULT hr = StreamBase::Stat(pstatstg, grfStatFlag);
    if (FAILED(hr)) return hr;
    pstatstg->cbSize.QuadPart = 0;
    pstatstg->grfMode = STGM_SIMPLE | STGM_WRITE;
    return S_OK;
}
