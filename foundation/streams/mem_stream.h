// An IStream with its own position over a shared byte container: a growable memory buffer, a
// caller's bytes or vector, or a private copy.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/memory/buffer.h"
#include "foundation/streams/data_container.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/stream_base.h"
#include "platform/export.h"

namespace WexoUtils {

inline constexpr IID IID_IMemBufferStream = {
    0x8e7d1efe, 0xbb5a, 0x6492, {0x4e, 0xb3, 0x66, 0x22, 0xf3, 0x93, 0x8a, 0x52}};

struct IMemBufferStream : IUnknown {
    // The buffer the stream's MemBuffer container works on.
    virtual Memory::Buffer* GetBuffer() = 0;

protected:
    ~IMemBufferStream() = default;
};

class WEXO_EXPORT MemStream : public StreamBase, public IMemBufferStream {
public:
    // Read-write over a new, empty memory buffer with room for capacity bytes.
    static Stream Create(uint64_t capacity);
    // Read-only over the caller's bytes, which must outlive the stream.
    static Stream CreateOnBytes(const void* data, uint64_t length);
    // Read-only over a private copy.
    static Stream CreateFromCopy(const void* data, uint64_t length);
    // Read-write over the caller's vector; writes past the end grow it.
    static Stream CreateOnVector(std::vector<unsigned char>* vector);
    // Takes over the caller's reference; an empty handle for a null container.
    static Stream CreateOnContainer(DataContainer::Base* container);

    // Adds a reference to the container.
    MemStream(DataContainer::Base* container, uint64_t position);
    ~MemStream() override;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override { return StreamBase::AddRef(); }
    ULONG Release() override { return StreamBase::Release(); }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    // A write whose end would wrap or pass what the container can hold fails with
    // STG_E_MEDIUMFULL and writes nothing.
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    // A new stream over the same container at the same position.
    HRESULT Clone(IStream** ppstm) override;

    Memory::Buffer* GetBuffer() override;

private:
    DataContainer::Base* container_;
    uint64_t position_;
};

}  // namespace WexoUtils
