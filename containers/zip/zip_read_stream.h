// The read stream of one zip entry: passes stored bytes through or inflates deflated data,
// checking the CRC-32 of an entry read to its end. A seekable reader of deflated data keeps the
// first bytes it inflates in memory, up to a fixed budget, and inflates again from the start
// for a backward seek beyond them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/zip/zip_entry.h"
#include "containers/zip/zip_file.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/stream_base.h"

// The seek rule of both entry streams: SET takes the offset as unsigned, CUR and END add it to
// the position or the end (never below 0); only the position moves.
HRESULT SeekEntryPosition(uint64_t& position, uint64_t end, LARGE_INTEGER move, DWORD origin,
                          ULARGE_INTEGER* reached);

// zlib's stream state, kept out of this header.
struct z_stream_s;

class ZipReadStream final : public WexoUtils::StreamBase {
public:
    // The most inflated bytes a seekable reader holds in memory, whatever the entry's size.
    static constexpr uint64_t kSeekCacheLimit = 16u << 20;

    // `dataEnd` is where the archive's entry data ends: an entry whose data runs past it is
    // damaged and its reads fail.
    ZipReadStream(ZipFile file, WexoUtils::Stream stream, const ZipEntry& entry, uint64_t dataEnd,
                  bool raw, bool seekable);

    // Finds the data behind the local header and sets up inflation; false when that fails.
    bool Start();

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

protected:
    ~ZipReadStream() override;

private:
    uint64_t DataSize() const;
    bool Inflates() const;
    HRESULT ReadStored(void* pv, ULONG cb, ULONG* pcbRead);
    HRESULT ReadDeflated(void* pv, ULONG cb, ULONG* pcbRead);
    // Moves the inflater to the position: from the start when it is past it.
    HRESULT MoveInflater();
    // Inflates into the end of the cache, at most `count` bytes.
    HRESULT GrowCache(uint64_t count, uint64_t& produced);
    // The inflater stands at the end of the cache and the cache has room.
    bool Caching() const;
    void Restart();
    // Inflates up to `count` bytes into `out`; `produced` holds how many came.
    HRESULT ReadInflated(uint8_t* out, uint64_t count, uint64_t& produced);

    ZipFile file_;
    WexoUtils::Stream stream_;
    ZipEntry entry_;
    uint64_t dataEnd_;
    bool raw_;
    bool seekable_;
    bool inflating_ = false;
    bool ended_ = false;
    // The data lies outside the archive's data or its sizes contradict its method.
    bool damaged_ = false;
    // The whole data was checked and its CRC did not match: every read to the end fails.
    bool badCrc_ = false;
    uint64_t dataStart_ = 0;
    uint64_t compressedPosition_ = 0;
    uint64_t position_ = 0;
    uint64_t inflatedPosition_ = 0;
    // Stored data: the bytes from the start through which the CRC has been taken.
    uint64_t checkedPosition_ = 0;
    uint32_t crc_ = 0;
    std::unique_ptr<z_stream_s> inflate_;
    std::vector<uint8_t> input_;
    // Not inflated: the data's first bytes, read with the local header.
    std::vector<uint8_t> head_;
    std::vector<uint8_t> scratch_;
    std::vector<uint8_t> cache_;
    uint64_t bufferRead_ = 0;
    uint64_t bufferFill_ = 0;
};
