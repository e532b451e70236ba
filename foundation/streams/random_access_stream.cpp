#include "foundation/streams/random_access_stream.h"

#include <utility>

#include "foundation/streams/mem_stream.h"

namespace WexoUtils {

namespace {

constexpr uint64_t kPageSize = 4096;

}  // namespace

RandomAccessStream::RandomAccessStream(Stream source)
    : source_(std::move(source)), cache_(MemStream::Create(0)) {}

RandomAccessStream::~RandomAccessStream() {
    cache_ = Stream();
    source_ = Stream();
}

Stream RandomAccessStream::Create(Stream source) {
    return Stream(static_cast<IStream*>(new RandomAccessStream(std::move(source))), false);
}

bool RandomAccessStream::Fill(uint64_t count) {
    const uint64_t current = cache_.GetPosition();
    const uint64_t target = current + count < current ? UINT64_MAX : current + count;
    if (target <= cached_) return true;
    if (failed_) return false;
    uint64_t goal = target;
    if (paging_ && target <= UINT64_MAX - (kPageSize - 1))
        goal = (target + kPageSize - 1) / kPageSize * kPageSize;
    if (cache_.Seek(static_cast<int64_t>(cached_), STREAM_SEEK_SET) != cached_) return false;
    uint64_t copied = 0;
    const bool ok = source_.CopyBytesTo(cache_, goal - cached_, &copied);
    // Bytes that reached the cache are counted even when the copy failed later: the source has
    // moved past them and cannot give them again. Bytes it gave that did not reach the cache are
    // lost, so nothing beyond the cache can be served at its right position any more.
    cached_ += copied;
    if (!ok) failed_ = true;
    const bool back = cache_.Seek(static_cast<int64_t>(current), STREAM_SEEK_SET) == current;
    return ok && back;
}

HRESULT RandomAccessStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (!Fill(cb)) return E_FAIL;
    IStream* cache = cache_;
    return cache->Read(pv, cb, pcbRead);
}

HRESULT RandomAccessStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                 ULARGE_INTEGER* plibNewPosition) {
    IStream* cache = cache_;
    return cache->Seek(dlibMove, dwOrigin, plibNewPosition);
}

HRESULT RandomAccessStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    IStream* source = source_;
    if (source == nullptr) return E_FAIL;
    return source->Stat(pstatstg, grfStatFlag);
}

}  // namespace WexoUtils
