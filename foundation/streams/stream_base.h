// The base of every stream the library implements: default IStream answers, a plain reference
// count, a generic CopyTo, and IStreamInfo, through which callers ask whether the stream can seek
// and read the text of its last error.
#pragma once

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/com.h"

namespace WexoUtils {

inline constexpr IID IID_IStreamInfo = {
    0x48921603, 0x22c9, 0x37a2, {0x4c, 0xb0, 0xfb, 0xdf, 0x0f, 0xb0, 0x3e, 0x49}};

struct IStreamInfo : IUnknown {
    virtual bool CanSeek() = 0;
    virtual WexoPlatform::WexoStringT<wchar_t> GetLastErrorMessage() = 0;

protected:
    ~IStreamInfo() = default;
};

// Copies between streams go through blocks of this size.
inline constexpr ULONG kStreamCopyBlockSize = 65536;

class WEXO_EXPORT StreamBase : public IStream, public IStreamInfo {
public:
    StreamBase() = default;
    StreamBase(const StreamBase&) = delete;
    StreamBase& operator=(const StreamBase&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    // Returns the count that is left; the object destroys itself at 0.
    ULONG Release() override;
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    // Reads through this stream's own Read and writes to pstm in 64 KB blocks. A write that
    // comes back short ends the copy with STG_E_MEDIUMFULL.
    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream** ppstm) override;

    virtual ~StreamBase();
    // The name Stat reports.
    virtual WexoPlatform::WexoStringT<wchar_t> GetName();
    virtual void SetLastErrorMessage(const WexoPlatform::WexoStringT<wchar_t>& message);

    bool CanSeek() override;
    WexoPlatform::WexoStringT<wchar_t> GetLastErrorMessage() override;

private:
    WexoPlatform::WexoStringT<wchar_t> lastError_;
    ULONG refs_ = 1;
};

}  // namespace WexoUtils
