// The read stream of one zip entry: passes stored bytes through or inflates deflated data,
// checking the CRC-32 of a deflated entry read to its end.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "containers/zip/zip_entry.h"
#include "containers/zip/zip_file.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/stream_base.h"

// The seek rule of both entry streams: SET takes the offset as unsigned, CUR and END add it to
// the position or the end (never below 0); only the position moves.
HRESULT SeekEntryPosition(uint64_t& position, uint64_t end, LARGE_INTEGER move, DWORD origin,
                          ULARGE_INTEGER* reached);

class ZipReadStream final : public WexoUtils::StreamBase {
public:
    ZipReadStream(ZipFile file, WexoUtils::Stream stream, const ZipEntry& entry, bool raw);

    // Finds the data behind the local header and sets up inflation; false when that fails.
    bool Start();

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

protected:
    ~ZipReadStream() override;

private:
    uint64_t DataSize() const;
    HRESULT ReadStored(void* pv, ULONG cb, ULONG* pcbRead);
    HRESULT ReadDeflated(void* pv, ULONG cb, ULONG* pcbRead);
    void Restart();
    HRESULT SkipInflated();
    // Inflates up to `count` bytes into `out`; `produced` holds how many came.
    HRESULT ReadInflated(uint8_t* out, uint64_t count, uint64_t& produced);

    ZipFile file_;
    WexoUtils::Stream stream_;
    ZipEntry entry_;
    bool raw_;
    bool inflating_ = false;
    bool ended_ = false;
    uint64_t dataStart_ = 0;
    uint64_t compressedPosition_ = 0;
    uint64_t position_ = 0;
    uint64_t inflatedPosition_ = 0;
    uint32_t crc_ = 0;
    z_stream inflate_{};
    std::vector<uint8_t> input_;
    uint64_t bufferRead_ = 0;
    uint64_t bufferFill_ = 0;
};
