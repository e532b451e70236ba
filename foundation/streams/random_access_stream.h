// A seekable, read-only stream over a forward-only source: what has been read from the source
// is kept in a memory cache, filled in whole 4,096-byte pages, so a reader can seek back.
#pragma once

#include <cstdint>

#include "foundation/streams/stream.h"
#include "foundation/streams/stream_base.h"
#include "platform/export.h"

namespace WexoUtils {

class WEXO_EXPORT RandomAccessStream : public StreamBase {
public:
    static Stream Create(Stream source);

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    // The source's record.
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

protected:
    ~RandomAccessStream() override;

private:
    explicit RandomAccessStream(Stream source);
    // Makes the cache hold `count` bytes from its current position on, as far as the source has
    // them. Once a copy from the source has failed, only what is cached can be read.
    bool Fill(uint64_t count);

    Stream source_;
    Stream cache_;
    uint64_t cached_ = 0;
    bool paging_ = true;
    bool failed_ = false;
};

}  // namespace WexoUtils
