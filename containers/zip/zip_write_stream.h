// The write stream of one new zip entry: deflates or stores the caller's bytes after the
// entry's local header and, when released, records the entry in its archive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/zip/zip_archive.h"
#include "containers/zip/zip_entry.h"
#include "containers/zip/zip_file.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/stream_base.h"

class ZipWriteStream final : public WexoUtils::StreamBase {
public:
    // The CRC of one 4,096-byte block of a stored entry written with seeks.
    struct CrcBlock {
        uint32_t crc = 0;
        // Bytes written from the block's start without a gap; kBrokenRun once a write broke it.
        uint32_t run = 0;
        // The block's bytes, kept for the first blocks only.
        std::vector<uint8_t> copy{};
    };
    static constexpr uint32_t kBrokenRun = 0xFFFFFFFF;
    static constexpr uint32_t kBlockSize = 4096;
    static constexpr size_t kCopiedBlocks = 10;

    // `position` is the entry's place in the archive's list; `oldEnd` the stream's size before.
    ZipWriteStream(ZipFile file, ZipArchive* archive, WexoUtils::Stream stream,
                   const ZipEntry& entry, size_t position, bool raw, bool seekable,
                   uint64_t oldEnd);

    // Deflates at the level the entry's flags choose, with a state had from the archive.
    bool StartDeflate(ZipArchive& archive);
    void SetDataStart(uint64_t start) { dataStart_ = start; }
    // The archive the entry is recorded in; until set, finishing records nothing.
    void Attach(ZipArchive* archive) { archive_ = archive; }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

protected:
    ~ZipWriteStream() override;

private:
    // Marks the entry failed and answers `result`.
    HRESULT Fail(HRESULT result);
    HRESULT WriteDeflated(const uint8_t* data, ULONG cb, ULONG* pcbWritten);
    HRESULT WriteStored(const uint8_t* data, ULONG cb, ULONG* pcbWritten);
    // Writes the output buffer's bytes after the compressed data so far.
    bool FlushOutput();
    void UpdateBlocks(uint64_t offset, const uint8_t* data, uint64_t size);
    bool RecomputeCrc();
    void Finish();

    ZipFile file_;
    ZipArchive* archive_;
    WexoUtils::Stream stream_;
    ZipEntry entry_;
    size_t listPosition_;
    bool raw_;
    bool seekable_;
    bool failed_ = false;
    uint64_t dataStart_ = 0;
    uint64_t outputPosition_ = 0;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    uint64_t oldEnd_;
    std::vector<CrcBlock> blocks_;
    // Set while the entry is deflated.
    ZipArchive::Deflater deflate_;
    std::vector<uint8_t> output_;
};
