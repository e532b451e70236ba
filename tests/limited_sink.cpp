/*
 * Implements a sink whose write can store part of its input and still fail.
 */
#include "tests/limited_sink.h"

#include <algorithm>

namespace WexoTest {

HRESULT LimitedSink::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (pcbWritten) *pcbWritten = 0;
    ++writeCalls;
    if (failAtWrite != 0 && writeCalls == failAtWrite) return STG_E_MEDIUMFULL;
    // Capacity can be set below the size already held; room is then 0, not a wrapped unsigned
    // difference.
    const uint64_t room = capacity > bytes.size() ? capacity - bytes.size() : 0;
    const auto n = static_cast<ULONG>(std::min<uint64_t>(cb, room));
    const auto* p = static_cast<const uint8_t*>(pv);
    bytes.insert(bytes.end(), p, p + n);
    if (pcbWritten) *pcbWritten = n;
    return n < cb ? STG_E_MEDIUMFULL : S_OK;
}

}  // namespace WexoTest
