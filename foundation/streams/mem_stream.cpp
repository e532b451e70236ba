/*
 * Presents a reference-counted data container as a stream by adding a position to it. The Create
 * functions choose the container kind, and Over wraps it so that the stream owns it. Reads and
 * writes go to the container at the current position and then advance it by the count the
 * container reports. Clones share the container, and so its bytes, but each keeps its own
 * position.
 */
#include "foundation/streams/mem_stream.h"

#include <new>

namespace WexoUtils {

namespace {

// Consumes the caller's reference: a new container starts at 1, the stream's constructor makes it
// 2, and the Release leaves 1, held by the stream alone.
Stream Over(DataContainer::Base* container) {
    auto* stream = new MemStream(container, 0);
    container->Release();
    return Stream(stream, false);
}

}  // namespace

Stream MemStream::Create(uint64_t capacity) { return Over(new DataContainer::MemBuffer(capacity)); }

Stream MemStream::CreateOnBytes(const void* data, uint64_t length) {
    // The bytes are not copied, and clones share the container, so the bytes must outlive every
    // clone as well.
    return Over(new DataContainer::ConstBuffer(data, length));
}

Stream MemStream::CreateFromCopy(const void* data, uint64_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::vector<unsigned char> copy;
    // A null pointer or a zero length gives an empty read-only stream.
    if (bytes && length) copy.assign(bytes, bytes + length);
    return Over(new DataContainer::ConstVectorCopy<unsigned char>(std::move(copy)));
}

Stream MemStream::CreateOnVector(std::vector<unsigned char>* vector) {
    if (!vector) return {};
    return Over(new DataContainer::VectorRef<unsigned char>(vector));
}

Stream MemStream::CreateOnContainer(DataContainer::Base* container) {
    if (!container) return {};
    // The caller's own reference passes to the stream; a caller who wants to go on using the
    // container needs another one.
    return Over(container);
}

MemStream::MemStream(DataContainer::Base* container, uint64_t position)
    : container_(container), position_(position) {
    if (container_) container_->AddRef();
}

MemStream::~MemStream() {
    if (container_) container_->Release();
}

HRESULT MemStream::QueryInterface(REFIID riid, void** ppvObject) {
    // The buffer interface is offered only over a MemBuffer; for other kinds the request goes on
    // to StreamBase like any unknown one. The cast gives null for a null container.
    if (ppvObject && riid == IID_IMemBufferStream &&
        dynamic_cast<DataContainer::MemBuffer*>(container_)) {
        *ppvObject = static_cast<IMemBufferStream*>(this);
        AddRef();
        return S_OK;
    }
    return StreamBase::QueryInterface(riid, ppvObject);
}

HRESULT MemStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (!container_) return STG_E_ACCESSDENIED;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    uint64_t read = 0;
    const HRESULT hr = container_->ReadAt(pv, cb, position_, &read);
    if (FAILED(hr)) return hr;
    // Advances by what was read, not by what was asked for, so a short read at the end stops
    // exactly there.
    position_ += read;
    if (pcbRead) *pcbRead = static_cast<ULONG>(read);
    return hr;
}

HRESULT MemStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (!container_ || container_->IsReadOnly()) {
        if (pcbWritten) *pcbWritten = 0;
        return STG_E_ACCESSDENIED;
    }
    // Comes before the pointer check, so an empty write may pass null, and it never grows the
    // container, even with the position past the end.
    if (cb == 0) {
        if (pcbWritten) *pcbWritten = 0;
        return S_OK;
    }
    if (!pv) return STG_E_INVALIDPOINTER;
    // Keeps the end of the range from wrapping round. At position 2^64 - 2 a write of 4 is
    // refused, since the position is above 2^64 - 5.
    if (position_ > UINT64_MAX - cb) return STG_E_MEDIUMFULL;
    uint64_t written = 0;
    const HRESULT hr = container_->WriteAt(pv, cb, position_, &written);
    if (FAILED(hr)) return hr;
    position_ += written;
    if (pcbWritten) *pcbWritten = static_cast<ULONG>(written);
    return hr;
}

HRESULT MemStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
    if (!container_) return STG_E_ACCESSDENIED;
    const int64_t offset = dlibMove.QuadPart;
    uint64_t position = 0;
    switch (dwOrigin) {
        case STREAM_SEEK_SET:
            // Taken as unsigned, so -1 means position 2^64 - 1 and is not an error.
            position = static_cast<uint64_t>(offset);
            break;
        case STREAM_SEEK_CUR:
        case STREAM_SEEK_END: {
            const uint64_t base = dwOrigin == STREAM_SEEK_CUR ? position_ : container_->Size();
            if (offset < 0) {
                // Negated as unsigned, because the lowest int64_t has no positive counterpart. A
                // move of -3 from 10 gives 7; a move of -8 from 5 would pass the start and stops
                // at 0.
                const uint64_t back = 0 - static_cast<uint64_t>(offset);
                position = back > base ? 0 : base - back;
            } else {
                // A position past 2^64 cannot be reached; the stream stays where it is.
                if (base > UINT64_MAX - static_cast<uint64_t>(offset)) return STG_E_INVALIDFUNCTION;
                position = base + static_cast<uint64_t>(offset);
            }
            break;
        }
        default:
            return STG_E_INVALIDFUNCTION;
    }
    // Not checked against the size: a position past the end is allowed, and a later write there
    // has to grow the container.
    position_ = position;
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
}

HRESULT MemStream::SetSize(ULARGE_INTEGER libNewSize) {
    if (!container_ || container_->IsReadOnly()) return STG_E_ACCESSDENIED;
    // The position is left alone, even if the new size falls below it.
    return container_->Resize(libNewSize.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT MemStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    const HRESULT hr = StreamBase::Stat(pstatstg, grfStatFlag);
    if (FAILED(hr)) return hr;
    // Replaces the type set by StreamBase::Stat.
    pstatstg->type = STGTY_LOCKBYTES;
    if (container_) {
        pstatstg->cbSize.QuadPart = container_->Size();
        pstatstg->grfMode = STGM_SIMPLE | (container_->IsReadOnly() ? STGM_READ : STGM_READWRITE);
    }
    return hr;
}

HRESULT MemStream::Clone(IStream** ppstm) {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    // The constructor takes its own reference to the container, so the clone and this stream can
    // be released in any order.
    auto* clone = new (std::nothrow) MemStream(container_, position_);
    if (!clone) {
        *ppstm = nullptr;
        return E_OUTOFMEMORY;
    }
    *ppstm = clone;
    return S_OK;
}

Memory::Buffer* MemStream::GetBuffer() {
    auto* buffer = dynamic_cast<DataContainer::MemBuffer*>(container_);
    return buffer ? buffer->GetBuffer() : nullptr;
}

}  // namespace WexoUtils
