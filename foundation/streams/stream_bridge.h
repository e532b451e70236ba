// Byte streams across the managed boundary: a native stream over a managed one (managed
// exceptions become the last error text and E_FAIL) and a managed stream over a native one
// (native failures become an input/output exception carrying the native error text).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/streams/stream.h"
#include "foundation/streams/stream_base.h"
#include "platform/clr/stream.h"
#include "platform/export.h"
#include "platform/win/com.h"

namespace WexoInterop {

class WEXO_EXPORT ManagedStreamWrapper : public WexoUtils::StreamBase {
public:
    // An empty handle for a null stream.
    static WexoUtils::Stream Create(Platform::Clr::StreamRef stream);

    explicit ManagedStreamWrapper(Platform::Clr::StreamRef stream);
    // Lets go of the managed stream; closing it stays with its owner.
    ~ManagedStreamWrapper() override;

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    // Origins other than 0, 1 and 2 seek to the start.
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    bool CanSeek() override;

private:
    void KeepMessage(const std::u16string& message);
    // Runs a call into the managed stream; an exception becomes E_FAIL with its text kept.
    template <class Body>
    HRESULT Guarded(Body&& body);

    Platform::Clr::StreamRef handle_;
};

class WEXO_EXPORT StreamWrapper : public Platform::Clr::Stream {
public:
    explicit StreamWrapper(IStream* pStream);
    ~StreamWrapper() override;

    // True when there is no stream.
    bool CanRead() override;
    bool CanSeek() override;
    bool CanWrite() override;
    void Flush() override;
    // 0 on failure.
    int64_t Length() override;
    int64_t Position() override;
    void SetPosition(int64_t position) override;
    int64_t Seek(int64_t offset, Platform::Clr::SeekOrigin origin) override;
    void SetLength(int64_t length) override;
    // Throw Platform::Clr::IOException with the native stream's last error text on failure, and
    // Platform::Clr::ArgumentException for a range outside the array.
    int32_t Read(std::vector<uint8_t>& buffer, int32_t offset, int32_t count) override;
    void Write(const std::vector<uint8_t>& buffer, int32_t offset, int32_t count) override;
    using Platform::Clr::Stream::Dispose;

protected:
    void Dispose(bool disposing) override;

private:
    WexoUtils::Stream Native() const { return WexoUtils::Stream(m_pStream, true); }
    [[noreturn]] void ThrowIo();

    IStream* m_pStream = nullptr;
};

}  // namespace WexoInterop
