/*
 * Gives derived streams a working IStream to start from: data and positioning calls refuse, Commit
 * and Stat succeed, and CopyTo pulls through the virtual Read, so a class that overrides Read gets
 * copying with it. The object is born with one reference, which its creator must release or hand
 * over, and the last Release deletes it. The last error text is just stored here, for a derived
 * class to set and a caller to fetch.
 */
#include "foundation/streams/stream_base.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace WexoUtils {

// IUnknown is reached through both bases, so the answer goes by way of IStream; a caller comparing
// IUnknown pointers then sees one identity.
HRESULT StreamBase::QueryInterface(REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
        *ppvObject = static_cast<IStream*>(this);
    } else if (riid == IID_IStreamInfo) {
        *ppvObject = static_cast<IStreamInfo*>(this);
    } else {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG StreamBase::AddRef() { return ++refs_; }

ULONG StreamBase::Release() {
    // Kept in a local because refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT StreamBase::Read(void*, ULONG, ULONG*) { return STG_E_ACCESSDENIED; }

HRESULT StreamBase::Write(const void*, ULONG, ULONG*) { return STG_E_ACCESSDENIED; }

HRESULT StreamBase::Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) { return E_FAIL; }

HRESULT StreamBase::SetSize(ULARGE_INTEGER) { return E_FAIL; }

HRESULT StreamBase::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                           ULARGE_INTEGER* pcbWritten) {
    if (!pstm) return STG_E_INVALIDPOINTER;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kStreamCopyBlockSize]());
    if (!block) return E_OUTOFMEMORY;
    uint64_t left = cb.QuadPart;
    uint64_t totalRead = 0;
    uint64_t totalWritten = 0;
    HRESULT hr = S_OK;
    while (left != 0) {
        const ULONG want = static_cast<ULONG>(std::min<uint64_t>(left, kStreamCopyBlockSize));
        ULONG got = 0;
        hr = Read(block.get(), want, &got);
        // Zero bytes mean the end of the source and leave hr at the status of that read, so asking
        // for 100 bytes of 10 still succeeds.
        if (FAILED(hr) || got == 0) break;
        // Holds an overstated count to the block, so the write below cannot run past the buffer.
        got = std::min(got, want);
        totalRead += got;
        ULONG put = 0;
        hr = pstm->Write(block.get(), got, &put);
        // Counted before the status is checked, so a partial write is still reported: 65536 bytes
        // read and 1000 taken give just those totals.
        totalWritten += std::min(put, got);
        if (FAILED(hr)) break;
        if (put < got) {
            hr = STG_E_MEDIUMFULL;
            break;
        }
        left -= got;
    }
    if (pcbRead) pcbRead->QuadPart = totalRead;
    if (pcbWritten) pcbWritten->QuadPart = totalWritten;
    return hr;
}

HRESULT StreamBase::Commit(DWORD) { return S_OK; }

HRESULT StreamBase::Revert() { return E_FAIL; }

HRESULT StreamBase::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_FAIL; }

HRESULT StreamBase::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_FAIL; }

HRESULT StreamBase::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    // Cleared first, so pwcsName is null when no name is wanted or its allocation fails.
    std::memset(pstatstg, 0, sizeof(*pstatstg));
    if (!(grfStatFlag & STATFLAG_NONAME)) {
        const WexoPlatform::WexoStringT<wchar_t> name = GetName();
        const size_t length = static_cast<size_t>(name.GetLength());
        // The caller frees this with CoTaskMemFree; an empty name still takes one character for
        // the terminator.
        auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
        if (!copy) return STG_E_INSUFFICIENTMEMORY;
        std::memcpy(copy, name.GetString(), length * sizeof(wchar_t));
        copy[length] = L'\0';
        pstatstg->pwcsName = copy;
    }
    pstatstg->type = STGTY_STREAM;
    pstatstg->grfMode = STGM_SIMPLE | STGM_READWRITE;
    return S_OK;
}

HRESULT StreamBase::Clone(IStream**) { return E_FAIL; }

StreamBase::~StreamBase() = default;

WexoPlatform::WexoStringT<wchar_t> StreamBase::GetName() { return {}; }

void StreamBase::SetLastErrorMessage(const WexoPlatform::WexoStringT<wchar_t>& message) {
    lastError_ = message;
}

bool StreamBase::CanSeek() { return true; }

WexoPlatform::WexoStringT<wchar_t> StreamBase::GetLastErrorMessage() { return lastError_; }

}  // namespace WexoUtils
