// A byte sink that fails like a full disk, for the write paths' failure tests: it keeps what
// reaches it until `capacity` bytes are held, then stores what still fits, reports that count
// and fails with STG_E_MEDIUMFULL. With failAtWrite set, that write call (counted from 1)
// stores nothing and fails the same way. Raising the capacity is freeing space.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/streams/stream_base.h"

namespace WexoTest {

class LimitedSink : public WexoUtils::StreamBase {
public:
    explicit LimitedSink(uint64_t capacity = UINT64_MAX, bool canSeek = true)
        : capacity(capacity), canSeek(canSeek) {}

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    bool CanSeek() override { return canSeek; }

    std::vector<uint8_t> bytes;
    uint64_t capacity;
    bool canSeek;
    int failAtWrite = 0;
    int writeCalls = 0;
};

}  // namespace WexoTest
